// Module GLdeklarace: the tour's remembered active window.
#pragma once
#include "platform/basic.h"

namespace GLdeklarace {

// 0 until a tick of the tour sees an active window of ours; fixed from then on.
extern plat::hwnd tour_active_window;

}  // namespace GLdeklarace
