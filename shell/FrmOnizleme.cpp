// The preview form: its layout, and the Load, Timer and Unload events that carry the box into the
// host window and end the preview.
#include "shell/FrmOnizleme.h"

#include <memory>
#include <string>

#include "assets/carried.h"
#include "platform/conversions.h"
#include "platform/windows.h"
#include "shell/EkranKoruYordam.h"

namespace {

std::unique_ptr<FrmÖnizleme>& instance() {
    static std::unique_ptr<FrmÖnizleme> form;
    return form;
}

struct label_layout {
    int index;
    const char* caption;
    std::uint32_t colour;
    double left, top;
    double points;
    bool bold;
};

constexpr std::uint32_t white = 0x00FFFFFF;
constexpr std::uint32_t red = 0x000000FF;

constexpr label_layout layout[] = {
    {0, "Quen", white, 480, 0, 14.25, false},
    {1, "mira", white, 480, 240, 14.25, false},
    {3, "Ekran Koruyucu", white, 480, 720, 9.75, false},
    {5, "( Ver.1.0.0.3 )", white, 600, 960, 9.75, false},
    {4, "www.quenmira.com.tr", red, 240, 1320, 14.25, true},
};

// Pixels times twips per pixel in 32-bit arithmetic: a result beyond a Long is the overflow error.
std::int32_t long_product(std::int32_t right, std::int32_t left, std::int16_t factor) {
    return plat::to_long((static_cast<double>(right) - left) * factor);
}

}  // namespace

FrmÖnizleme& frm_onizleme() {
    if (!instance()) instance() = std::make_unique<FrmÖnizleme>();
    return *instance();
}

FrmÖnizleme::FrmÖnizleme() : plat::form(EkranKoruYordam::window_title) {
    icon = carried::icon();
    scale = plat::scale_mode::twips;

    Timer1.set_interval(400);
    Timer1.on_timer = [this] { Timer1_Timer(); };

    Picture1.back_color = 0x00000000;
    Picture1.border = plat::border_style::none;
    for (const label_layout& l : layout) {
        plat::label& lab = Picture1.add_label();
        lab.caption = l.caption;
        lab.fore_color = l.colour;
        lab.font_name = "Times New Roman";
        lab.font_size = l.points;
        lab.font_bold = l.bold;
        lab.font_charset = 162;
        lab.auto_size = true;
        lab.transparent = true;
        lab.left = l.left;
        lab.top = l.top;
        Label1[l.index] = &lab;
    }
}

void FrmÖnizleme::Form_Load() {
    using namespace EkranKoruYordam;
    plat::hwnd box = Picture1.window();
    preview_hook(box);
    plat::get_client_rect(static_cast<plat::hwnd>(host_window), client_rect);
    Picture1.move(0, 0, long_product(client_rect.right, client_rect.left, twips_per_pixel_x),
                  long_product(client_rect.bottom, client_rect.top, twips_per_pixel_y));
    plat::set_parent(Picture1.window(), static_cast<plat::hwnd>(host_window));
    preview_active = -1;
}

void FrmÖnizleme::Timer1_Timer() {
    using namespace EkranKoruYordam;
    if (!plat::is_window(static_cast<plat::hwnd>(host_window)) || preview_active != -1) unload();
}

void FrmÖnizleme::Form_Unload(std::int16_t&) {
    plat::hwnd box = Picture1.window();
    EkranKoruYordam::preview_unhook(box);
}
