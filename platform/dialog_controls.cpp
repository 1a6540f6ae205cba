// The boxes' and dialogs' controls, drawn with the core protocol and Xft.
#include "platform/dialog_controls.h"

namespace plat::x11 {

namespace {

constexpr std::uint32_t button_face = 0x00E1E1E1;
constexpr std::uint32_t field_ground = 0x00FFFFFF;
constexpr std::uint32_t accent_frame = 0x00D77800;
constexpr std::uint32_t plain_frame = 0x00808080;
constexpr int field_text_inset = 6;

// The baseline that centres one line of the font in a control of height `height` from `top`.
int centred_baseline(XftFont* font, int top, int height) { return top + (height + (font ? font->ascent : 12)) / 2; }

}  // namespace

XftFont* dialog_font() { return open_font("Liberation Sans", 9, false); }

dialog_painter::dialog_painter(Window window)
    : display_(dpy()), window_(window), gc_(make_gc(display_, window)) {
    XClearWindow(display_, window_);
}

void dialog_painter::text(int x, int baseline, const std::string& utf8, std::uint32_t colour) {
    draw_text(window_, dialog_font(), x, baseline, utf8, colour);
}

void dialog_painter::frame(const control_rect& r, std::uint32_t fill, bool accent) {
    const auto w = static_cast<unsigned>(r.width), h = static_cast<unsigned>(r.height);
    XSetForeground(display_, gc_.get(), pixel_of(fill));
    XFillRectangle(display_, window_, gc_.get(), r.x, r.y, w, h);
    XSetForeground(display_, gc_.get(), pixel_of(accent ? accent_frame : plain_frame));
    XDrawRectangle(display_, window_, gc_.get(), r.x, r.y, w, h);
}

void dialog_painter::button(const control_rect& r, const std::string& label, bool is_default) {
    frame(r, button_face, is_default);
    XftFont* font = dialog_font();
    const text_size size = measure_text(font, label);
    text(r.x + (r.width - size.width) / 2, centred_baseline(font, r.y, r.height), label);
}

void dialog_painter::field(const control_rect& r, const std::string& shown, bool focused) {
    frame(r, field_ground, focused);
    text(r.x + field_text_inset, centred_baseline(dialog_font(), r.y, r.height), shown);
}

}  // namespace plat::x11
