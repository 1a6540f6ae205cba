#include "shell/EkranKoruYordam.h"

#include <cctype>

#include "platform/app.h"
#include "platform/conversions.h"
#include "platform/password_provider.h"
#include "platform/start_lock.h"
#include "platform/windows.h"
#include "shell/FrmAyarlar.h"
#include "shell/FrmOnizleme.h"
#include "viewer/form1.h"

namespace EkranKoruYordam {

std::int16_t twips_per_pixel_x = 0;
std::int16_t twips_per_pixel_y = 0;
std::int32_t host_window = 0;
plat::rect client_rect{};
std::int16_t preview_active = 0;
plat::window_proc saved_preview_proc = nullptr;

namespace {

// The first two characters in upper case. UTF-8 continuation bytes count as characters of
// their own here; no switch uses them.
std::string mode_of(const std::string& command_line) {
    std::string mode = command_line.substr(0, 2);
    for (char& ch : mode) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return mode;
}

}  // namespace

std::int32_t number_rule(const std::string& command_line) {
    const std::string rest = command_line.size() > 2 ? command_line.substr(2) : std::string();
    return plat::to_long(leading_number(rest));
}

std::int16_t no_window_titled(const std::string& title) { return plat::find_window(title) == 0 ? -1 : 0; }

void Main() {
    twips_per_pixel_x = plat::to_integer(plat::twips_per_pixel_x());
    twips_per_pixel_y = plat::to_integer(plat::twips_per_pixel_y());
    std::string mode = mode_of(plat::command_line());
    if (mode.empty()) mode = "/S";

    if (mode == "/C") {
        frm_ayarlar().show();
    } else if (mode == "/S") {
        // A viewer started at the same moment waits here until our window can be found.
        const plat::start_lock twin_guard;
        if (no_window_titled(window_title) == 0) return;
        form1().show();
    } else if (mode == "/P") {
        host_window = number_rule(plat::command_line());
        frm_onizleme().load();
    } else if (mode == "/A") {
        password_change();
    }
}

void password_change() {
    host_window = number_rule(plat::command_line());
    plat::pwd_change_password("SCRSAVE", static_cast<plat::hwnd>(host_window), 0, 0);
}

std::int16_t password_verify() {
    // Asking a form that is not loaded for its window loads it: Form1's Load runs first.
    const plat::hwnd owner = form1().window();
    const std::int32_t verdict = plat::verify_screen_save_pwd(owner);
    return static_cast<std::int16_t>(verdict & 0xFFFF);
}

void preview_hook(plat::hwnd& window) { saved_preview_proc = plat::set_window_proc(window, &preview_window_proc); }

void preview_unhook(plat::hwnd& window) {
    if (!saved_preview_proc) return;
    plat::set_window_proc(window, saved_preview_proc);
    saved_preview_proc = nullptr;
}

plat::lresult preview_window_proc(plat::hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam) {
    if (!saved_preview_proc) return 0;
    if (message != plat::WM_CLOSE) return plat::call_window_proc(saved_preview_proc, window, message, wparam, lparam);
    // The host closes the box: it goes back to the hidden form instead, alive and still hooked.
    FrmÖnizleme& form = frm_onizleme();
    plat::set_parent(form.Picture1.window(), form.window());
    preview_active = 0;
    return 0;
}

}  // namespace EkranKoruYordam
