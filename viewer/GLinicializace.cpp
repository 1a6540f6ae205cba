#include "viewer/GLinicializace.h"

#include "platform/app.h"
#include "platform/gl.h"
#include "platform/message_box.h"
#include "platform/windows.h"
#include "viewer/GLdeklarace.h"
#include "viewer/form1.h"
#include "viewer/resume_next.h"

namespace GLdeklarace {
plat::hwnd tour_active_window = 0;
}

namespace GLinicializace {

plat::window_proc saved_wheel_proc = nullptr;

void pixel_format_choose(plat::hdc device_context) {
    plat::pixel_format_descriptor pfd{};
    pfd.nSize = 40;
    pfd.nVersion = 2;
    pfd.dwFlags = plat::PFD_DOUBLEBUFFER | plat::PFD_SUPPORT_OPENGL;
    pfd.iPixelType = plat::PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    pfd.iLayerType = plat::PFD_MAIN_PLANE;
    const auto index = static_cast<std::int16_t>(plat::choose_pixel_format(device_context, pfd));
    if (index == 0) fatal_error_show("Could not retrieve pixel format!");
    plat::set_pixel_format(device_context, index, pfd);
}

void fatal_error_show(const std::string& text) {
    plat::message_box("Fatal Error: " + text, plat::MB_ICONCRITICAL, "Fatal Error In " + plat::app_title());
    // The end comes right after the box; the program never goes on without a pixel format.
    plat::end_program_now(1);
}

void palette_setup(plat::hdc device_context) {
    plat::pixel_format_descriptor pfd{};
    const int format = plat::get_pixel_format(device_context);
    plat::describe_pixel_format(device_context, format, 40, &pfd);
    if (!(pfd.dwFlags & plat::PFD_NEED_PALETTE)) return;
    const std::int64_t n = std::int64_t{1} << (pfd.cColorBits > 32 ? 32 : pfd.cColorBits);
    plat::log_palette palette;
    palette.palVersion = 0x300;
    palette.palNumEntries = static_cast<std::uint16_t>(n);
    // The record holds 256 entries; a format with more colour bits fills only those, and the
    // count says no more than the record holds.
    const std::int64_t filled = n > 256 ? 256 : n;
    if (n > 256) palette.palNumEntries = 256;
    palette.palPalEntry.resize(256);
    for (std::int64_t i = 0; i < filled; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        palette.palPalEntry[static_cast<std::size_t>(i)] = plat::palette_entry{v, v, v, 0};
    }
    const plat::hpalette handle = plat::create_palette(palette);
    if (handle != 0) {
        plat::select_palette(device_context, handle, false);
        plat::realize_palette(device_context);
    }
}

void wheel_hook(plat::hwnd window) { saved_wheel_proc = plat::set_window_proc(window, &wheel_window_proc); }

plat::lresult wheel_window_proc(plat::hwnd window, std::uint32_t message, std::int32_t wParam, std::int32_t lParam) {
    if (message == plat::WM_MOUSEWHEEL) resume_next([&] { form1().scroll_move(wParam); });
    return plat::call_window_proc(saved_wheel_proc, window, message, wParam, lParam);
}

void wheel_unhook(plat::hwnd window) {
    // A hook that never took hold saved nothing: writing that back would leave the picture box
    // without a window procedure, so it keeps the one it has.
    if (saved_wheel_proc == nullptr) return;
    plat::set_window_proc(window, saved_wheel_proc);
}

}  // namespace GLinicializace
