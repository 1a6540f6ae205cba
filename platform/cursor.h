// The mouse cursor: a show count as the program expects (hidden over our windows below 0), and
// its position in root-window pixels.
#pragma once
#include "platform/basic.h"

namespace plat {

int show_cursor(bool show);  // returns the new count
int cursor_show_count();
bool get_cursor_pos(point& out);
bool set_cursor_pos(int x, int y);

}  // namespace plat
