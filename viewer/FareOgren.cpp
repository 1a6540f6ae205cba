#include "viewer/FareOgren.h"

#include "platform/cursor.h"

namespace FareÖğren {

plat::point cursor_sample{};

std::int32_t cursor_x() {
    plat::get_cursor_pos(cursor_sample);
    return cursor_sample.x;
}

std::int32_t cursor_y() {
    plat::get_cursor_pos(cursor_sample);
    return cursor_sample.y;
}

}  // namespace FareÖğren
