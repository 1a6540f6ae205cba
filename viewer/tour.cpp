// The tour: each tick of Timer1 keeps the focus, watches the active window and runs the stages.
#include "platform/app.h"
#include "platform/conversions.h"
#include "platform/windows.h"
#include "viewer/GLdeklarace.h"
#include "viewer/form1.h"

namespace {

// A range of tour_tick values, both inclusive, during which one stage runs on each tick.
struct stage {
    std::int16_t first, last;
};

// Both bounds belong to the stage, so a tick on a shared bound runs both, in this order.
constexpr stage stages[] = {{250, 275}, {275, 300}, {300, 600},   {600, 900},   {900, 1200},  {1200, 1500},
                            {1500, 1800}, {1800, 2100}, {2100, 2400}, {2400, 2900}, {2900, 3500}};

// Adds the step in double precision and converts the sum back through plat::to_single.
float stepped(float angle, double step) { return plat::to_single(static_cast<double>(angle) + step); }

}  // namespace

void Form1::Timer1_Timer() {
    Picture1.set_focus();
    tour_tick = static_cast<std::int16_t>(tour_tick + 1);

    // The first tick records the active window; after that, any other active window ends the
    // program at once with code 0.
    if (GLdeklarace::tour_active_window == 0) {
        GLdeklarace::tour_active_window = plat::get_active_window();
    } else if (plat::get_active_window() != GLdeklarace::tour_active_window) {
        plat::end_program_now(0);
    }

    // Stage numbers start at 1, so stages[number - 1] is the stage whose switch case runs.
    for (int number = 1; number <= 11; ++number) {
        const stage& s = stages[number - 1];
        if (tour_tick < s.first || tour_tick > s.last) continue;
        switch (number) {
        case 1:
            // The field of view grows by 0.6 per tick and is capped at 120. It changes the
            // projection, so it goes through view_refresh rather than list_redraw.
            field_of_view = plat::to_long(static_cast<double>(field_of_view) + 0.6);
            if (field_of_view > 120) field_of_view = 120;
            view_refresh();
            break;
        case 2:
            field_of_view = plat::to_long(static_cast<double>(field_of_view) - 0.6);
            if (field_of_view < 60) field_of_view = 60;
            view_refresh();
            break;
        case 3: rot_y = stepped(rot_y, -0.2); list_redraw(); break;
        case 4: rot_x = stepped(rot_x, -0.2); list_redraw(); break;
        case 5: rot_y = stepped(rot_y, 0.1); list_redraw(); break;
        case 6: rot_y = stepped(rot_y, 0.1); list_redraw(); break;
        case 7: rot_x = stepped(rot_x, -0.2); list_redraw(); break;
        case 8: rot_x = stepped(rot_x, -0.1); list_redraw(); break;
        case 9: rot_y = stepped(rot_y, 0.2); list_redraw(); break;
        case 10: rot_x = stepped(rot_x, 0.4); list_redraw(); break;
        case 11: rot_y = stepped(rot_y, 0.4); list_redraw(); break;
        default: break;
        }
    }

    // The next tick is then 301, so after the first pass stages 1 and 2 never run again, and
    // stages 3 to 11 repeat.
    if (tour_tick >= 3500) tour_tick = 300;
}
