// The layer's modal message box: title, text, an icon, one OK button. Enter, Space, Esc or a click
// on OK closes it. Only the OK button is offered; the program never asks for another.
#pragma once
#include <string_view>

#include "platform/basic.h"

namespace plat {

inline constexpr int MB_OK = 0;
inline constexpr int MB_ICONCRITICAL = 16;
inline constexpr int MB_ICONQUESTION = 32;
inline constexpr int MB_ICONEXCLAMATION = 48;
inline constexpr int MB_ICONINFORMATION = 64;
inline constexpr int IDOK = 1;

// An empty title shows the application title. The owner, when one of ours, is kept below the box.
int message_box(std::string_view text, int style = MB_OK, std::string_view title = {}, hwnd owner = 0);

}  // namespace plat
