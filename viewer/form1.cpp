// Form1's settings and controls, its life from the load to the end, and the notice timer.
#include "viewer/form1.h"

#include <memory>

#include "assets/carried.h"
#include "platform/app.h"
#include "platform/cursor.h"
#include "platform/windows.h"
#include "viewer/GLinicializace.h"

namespace {
std::unique_ptr<Form1>& instance() {
    static std::unique_ptr<Form1> form;
    return form;
}
}  // namespace

Form1& form1() {
    if (!instance()) instance() = std::make_unique<Form1>();
    return *instance();
}

bool form1_exists() { return instance() != nullptr; }

Form1::Form1() : plat::form("Quenmira Ekran Koruyucusu"), Label1(add_label()) {
    border = plat::border_style::none;
    state = plat::window_state::maximized;
    scale = plat::scale_mode::pixels;
    show_in_taskbar = false;
    key_preview = true;
    auto_redraw = true;
    back_color = plat::COLOR_WINDOW_BACKGROUND;
    start_position = plat::start_up_position::screen_centre;
    icon = carried::icon();

    Timer1.set_interval(1);
    Timer1.on_timer = [this] { Timer1_Timer(); };

    Picture2.set_visible(false);
    Picture2.picture = carried::yardim();

    Picture1.move(0, 0, 100, 100);
    Picture1.border = plat::border_style::none;
    Picture1.scale = plat::scale_mode::pixels;
    Picture1.on_paint = [this] { Picture1_Paint(); };

    Timer2.set_interval(5000);
    Timer2.on_timer = [this] { Timer2_Timer(); };

    Foto_Orta_Mesaj.picture = carried::foto_orta_mesaj();
    Foto_Dusuk_Mesaj.picture = carried::foto_dusuk_mesaj();
    Foto_Kucuk.picture = carried::foto_kucuk();
    Foto_Buyuk.picture = carried::foto_buyuk();
    Foto_Orta_Mesaj.move(0, 0, 610, 80);
    Foto_Dusuk_Mesaj.move(0, 0, 610, 80);
    Foto_Kucuk.move(0, 0, 1024, 1024);
    Foto_Buyuk.move(0, 0, 2048, 2048);

    for (plat::picture_box* box : {&Picture2, &Picture1, &Foto_Orta_Mesaj, &Foto_Dusuk_Mesaj, &Foto_Kucuk, &Foto_Buyuk}) {
        box->back_color = plat::COLOR_WINDOW_BACKGROUND;
        box->fore_color = plat::COLOR_WINDOW_TEXT;
        box->on_key_down = [this](std::int16_t& KeyCode, std::int16_t) { key_isle(KeyCode); };
        box->on_mouse_move = [this](std::int16_t, std::int16_t, float, float) { picture_box_mouse_move(); };
        if (box != &Picture2 && box != &Picture1) {
            box->border = plat::border_style::none;
            box->set_visible(false);
        }
    }

    Label1.caption = "F1 = Yardım - F10 Çıkış";
    Label1.left = 0;
    Label1.top = 120.0 / plat::twips_per_pixel_y();
    Label1.fore_color = 0x00000000;
    Label1.transparent = true;
    Label1.auto_size = true;
}

void Form1::Form_Load() {
    set_height(0);
    set_width(0);
    eye_x = 0;
    eye_y = 0;
    eye_z = 18;
    field_of_view = 100;
    opengl_ayarlar1();
    GLinicializace::wheel_hook(Picture1.window());
    plat::set_task_visible(false);
    plat::show_cursor(false);
    move(0, 0, plat::screen_width_pixels() * static_cast<double>(plat::twips_per_pixel_x()),
         plat::screen_height_pixels() * static_cast<double>(plat::twips_per_pixel_y()));
}

void Form1::Form_Resize() {
    Picture1.set_width(scale_width());
    Picture1.set_height(scale_height());
    view_refresh();
    for (plat::picture_box* notice : {&Foto_Dusuk_Mesaj, &Foto_Orta_Mesaj})
        notice->move(scale_width() / 2 - 305, scale_height() / 2 - 40, 610, 80);
}

void Form1::Form_Activate() {
    plat::set_window_pos(window(), plat::HWND_TOPMOST, 0, 0, 0, 0,
                         plat::SWP_NOSIZE | plat::SWP_NOMOVE | plat::SWP_NOACTIVATE | plat::SWP_SHOWWINDOW);
    Picture1.set_focus();
}

void Form1::Timer2_Timer() {
    Foto_Orta_Mesaj.set_visible(false);
    Foto_Dusuk_Mesaj.set_visible(false);
    Timer2.set_enabled(false);
    Picture1.set_focus();
}

void Form1::Form_Deactivate() { viewer_exit(); }

void Form1::Form_Unload(std::int16_t&) { viewer_exit(); }

void Form1::Form_Terminate() { viewer_exit(); }

void Form1::viewer_exit() {
    GLinicializace::wheel_unhook(Picture1.window());
    plat::show_cursor(true);
    plat::end_program_now(0);
}
