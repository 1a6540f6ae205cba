// The settings window's layout.
#include "shell/FrmAyarlar.h"

#include <memory>

#include "assets/carried.h"
#include "shell/EkranKoruYordam.h"

namespace {
std::unique_ptr<FrmAyarlar>& instance() {
    static std::unique_ptr<FrmAyarlar> form;
    return form;
}
}  // namespace

FrmAyarlar& frm_ayarlar() {
    if (!instance()) instance() = std::make_unique<FrmAyarlar>();
    return *instance();
}

FrmAyarlar::FrmAyarlar() : plat::form(EkranKoruYordam::window_title) {
    border = plat::border_style::fixed_single;
    control_box = true;
    min_button = false;
    max_button = false;
    show_in_taskbar = true;
    start_position = plat::start_up_position::screen_centre;
    scale = plat::scale_mode::twips;
    back_color = 0x00FFFFFF;
    icon = carried::icon();
    // The form's size is its client area here; the fixed frame comes from the window manager.
    move(0, 0, 9750, 3615);

    Picture1.move(0, 0, 9735, 3615);
    Picture1.picture = carried::yardim();
    Picture1.border = plat::border_style::fixed_single;
    Picture1.back_color = plat::COLOR_WINDOW_BACKGROUND;
    Picture1.set_visible(true);
}
