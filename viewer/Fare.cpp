#include "viewer/Fare.h"

#include "platform/cursor.h"

namespace Fare {

plat::point cursor_pos{};

void cursor_read() { plat::get_cursor_pos(cursor_pos); }

void cursor_move_to(std::int32_t x, std::int32_t y) { plat::set_cursor_pos(x, y); }

}  // namespace Fare
