// A small modal X11 window with a title, an icon, the text and an OK button.
#include "platform/message_box.h"

#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/dialog_window.h"
#include "platform/x11_context.h"

namespace plat {

using namespace x11;

namespace {

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (char ch : text) {
        if (ch == '\r') continue;
        if (ch == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    lines.push_back(current);
    return lines;
}

constexpr int icon_mask = 0x70;
constexpr int icon_x = 16, icon_y = 16, icon_size = 32;

void draw_icon(dialog_painter& p, int style) {
    const int icon = style & icon_mask;
    if (icon == 0) return;
    Display* d = p.display();
    const Window w = p.window();
    GC gc = p.gc();
    const int x = icon_x, y = icon_y, size = icon_size;
    if (icon == MB_ICONCRITICAL) {
        XSetForeground(d, gc, pixel_of(0x000000C0));
        XFillArc(d, w, gc, x, y, size, size, 0, 360 * 64);
        XSetForeground(d, gc, pixel_of(0x00FFFFFF));
        XSetLineAttributes(d, gc, 3, LineSolid, CapRound, JoinRound);
        XDrawLine(d, w, gc, x + 10, y + 10, x + 22, y + 22);
        XDrawLine(d, w, gc, x + 22, y + 10, x + 10, y + 22);
        XSetLineAttributes(d, gc, 1, LineSolid, CapButt, JoinMiter);
    } else {
        const unsigned long fill = icon == MB_ICONEXCLAMATION ? pixel_of(0x0000C0E0) : pixel_of(0x00C06000);
        XSetForeground(d, gc, fill);
        XFillArc(d, w, gc, x, y, size, size, 0, 360 * 64);
        XftFont* font = open_font("Liberation Sans", 16, true);
        const char* mark = icon == MB_ICONQUESTION ? "?" : icon == MB_ICONEXCLAMATION ? "!" : "i";
        const text_size ts = measure_text(font, mark);
        draw_text(w, font, x + (size - ts.width) / 2, y + (size + ts.ascent) / 2 - 2, mark, 0x00FFFFFF);
    }
}

// The box's layout and its key rules: Enter, Space or Esc, or a click on OK, closes it.
class box_content : public dialog_content {
public:
    box_content(std::string_view text, int style) : lines_(split_lines(text)), style_(style) {
        XftFont* font = dialog_font();
        line_height_ = font ? font->ascent + font->descent + 2 : 16;
        ascent_ = font ? font->ascent : 12;
        int text_width = 0;
        for (const auto& line : lines_) text_width = std::max(text_width, measure_text(font, line).width);
        const bool has_icon = (style & icon_mask) != 0;
        text_x_ = has_icon ? 64 : 20;
        const int text_height = line_height_ * static_cast<int>(lines_.size());
        width_ = std::clamp(text_x_ + text_width + 24, 200, screen_width_pixels());
        height_ = std::max(text_height, has_icon ? 40 : 0) + text_y + 24 + button_height + 16;
        ok_ = {(width_ - button_width) / 2, height_ - button_height - 14, button_width, button_height};
    }
    int width() const { return width_; }
    int height() const { return height_; }

    void paint(dialog_painter& p) override {
        draw_icon(p, style_);
        for (std::size_t i = 0; i < lines_.size(); ++i)
            p.text(text_x_, text_y + line_height_ * static_cast<int>(i) + ascent_, lines_[i]);
        p.button(ok_, "OK", true);
    }
    reply key_pressed(XKeyEvent& key) override {
        const KeySym sym = XLookupKeysym(&key, 0);
        const bool closes = sym == XK_Return || sym == XK_KP_Enter || sym == XK_space || sym == XK_Escape;
        return closes ? reply::close : reply::nothing;
    }
    reply button_pressed(const XButtonEvent& b) override {
        return b.button == Button1 && ok_.contains(b.x, b.y) ? reply::close : reply::nothing;
    }

private:
    static constexpr int text_y = 24;
    std::vector<std::string> lines_;
    int style_;
    int line_height_ = 0, ascent_ = 0, text_x_ = 0, width_ = 0, height_ = 0;
    control_rect ok_;
};

}  // namespace

int message_box(std::string_view text, int style, std::string_view title, hwnd owner) {
    const std::string caption = title.empty() ? app_title() : std::string(title);
    box_content content(text, style);
    dialog_window box(caption, content.width(), content.height(), owner, true);
    box.run(content);
    return IDOK;
}

}  // namespace plat
