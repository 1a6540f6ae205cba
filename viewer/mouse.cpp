// The look-around: each mouse move turns the view by an eighth of a degree a pixel, keeps the
// cursor away from the screen's edges, and makes the tour wait again. The wheel's zoom.
#include "platform/conversions.h"
#include "platform/cursor.h"
#include "viewer/Fare.h"
#include "viewer/form1.h"
#include "viewer/resume_next.h"

void Form1::picture_box_mouse_move() {
    resume_next([this] { opengl_hareket(Fare::cursor_pos.x, Fare::cursor_pos.y); });
    tour_tick = 0;
}

void Form1::opengl_hareket(std::int32_t& X, std::int32_t& Y) {
    rot_y = plat::to_single(static_cast<double>(rot_y) - (static_cast<double>(last_mouse_x) - X) / 8);
    rot_x = plat::to_single(static_cast<double>(rot_x) - (static_cast<double>(last_mouse_y) - Y) / 8);
    auto recentre = [&] {
        const std::int32_t cx = plat::to_long(scale_width() / 2);
        const std::int32_t cy = plat::to_long(scale_height() / 2);
        plat::set_cursor_pos(cx, cy);
        X = plat::to_long(static_cast<float>(scale_width() / 2));
        Y = plat::to_long(static_cast<float>(scale_height() / 2));
    };
    // The edges are compared as Singles, the positions as plain numbers.
    if (X < 5 || static_cast<double>(X) > static_cast<double>(static_cast<float>(scale_width() - 5))) recentre();
    if (Y < 5 || static_cast<double>(Y) > static_cast<double>(static_cast<float>(scale_height() - 5))) recentre();
    last_mouse_x = static_cast<float>(X);
    last_mouse_y = static_cast<float>(Y);
    list_redraw();
    Fare::cursor_read();
}

void Form1::scroll_move(std::int32_t wParam) {
    if (wParam < 0) {
        field_of_view = field_of_view + 4;
        if (field_of_view > 120) field_of_view = 120;
    } else {
        field_of_view = field_of_view - 4;
        if (field_of_view < 60) field_of_view = 60;
    }
    view_refresh();
}
