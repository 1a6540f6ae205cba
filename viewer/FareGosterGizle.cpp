#include "viewer/FareGosterGizle.h"

#include "platform/cursor.h"

namespace FareGösterGizle {

void cursor_hide() { plat::show_cursor(false); }

void cursor_show() { plat::show_cursor(true); }

}  // namespace FareGösterGizle
