// A small modal X11 window with a title, an icon, the text and an OK button.
#include "platform/message_box.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/dialog_window.h"
#include "platform/forms.h"
#include "platform/windows.h"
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

struct box_layout {
    int width = 0, height = 0, text_x = 0, text_y = 0, line_height = 0;
    int button_x = 0, button_y = 0, button_w = 80, button_h = 26;
};

void draw_icon(Display* d, Window w, GC gc, int style) {
    const int icon = style & 0x70;
    if (icon == 0) return;
    const int x = 16, y = 16, size = 32;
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

}  // namespace

int message_box(std::string_view text, int style, std::string_view title, hwnd owner) {
    auto& c = ctx();
    Display* d = c.display.get();
    const std::string caption = title.empty() ? app_title() : std::string(title);
    const auto lines = split_lines(text);
    XftFont* font = open_font("Liberation Sans", 9, false);

    box_layout lay;
    lay.line_height = font ? font->ascent + font->descent + 2 : 16;
    int text_width = 0;
    for (const auto& line : lines) text_width = std::max(text_width, measure_text(font, line).width);
    const bool has_icon = (style & 0x70) != 0;
    lay.text_x = has_icon ? 64 : 20;
    lay.text_y = 24;
    const int text_height = lay.line_height * static_cast<int>(lines.size());
    lay.width = std::clamp(lay.text_x + text_width + 24, 200, screen_width_pixels());
    lay.height = std::max(text_height, has_icon ? 40 : 0) + lay.text_y + 24 + lay.button_h + 16;
    lay.button_x = (lay.width - lay.button_w) / 2;
    lay.button_y = lay.height - lay.button_h - 14;

    dialog_window box(caption, lay.width, lay.height, owner, true);
    const Window w = box.window();

    // The box's own loop: other windows of ours still repaint, but no timer fires and no input
    // reaches them until the box is closed.
    ++c.modal_depth;
    bool open = true;
    auto paint = [&] {
        GC gc = XCreateGC(d, w, 0, nullptr);
        XClearWindow(d, w);
        draw_icon(d, w, gc, style);
        for (std::size_t i = 0; i < lines.size(); ++i)
            draw_text(w, font, lay.text_x, lay.text_y + lay.line_height * static_cast<int>(i) + (font ? font->ascent : 12),
                      lines[i], 0x00000000);
        XSetForeground(d, gc, pixel_of(0x00E1E1E1));
        XFillRectangle(d, w, gc, lay.button_x, lay.button_y, static_cast<unsigned>(lay.button_w), static_cast<unsigned>(lay.button_h));
        XSetForeground(d, gc, pixel_of(0x00D77800));
        XDrawRectangle(d, w, gc, lay.button_x, lay.button_y, static_cast<unsigned>(lay.button_w), static_cast<unsigned>(lay.button_h));
        const text_size ok = measure_text(font, "OK");
        draw_text(w, font, lay.button_x + (lay.button_w - ok.width) / 2,
                  lay.button_y + (lay.button_h + ok.ascent) / 2 - 1, "OK", 0x00000000);
        XFreeGC(d, gc);
    };
    while (open) {
        XFlush(d);
        while (open && XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.xany.window != w) {
                if (e.type == Expose || e.type == ConfigureNotify || e.type == DestroyNotify || e.type == MapNotify ||
                    e.type == UnmapNotify)
                    dispatch_event(e);
                continue;
            }
            switch (e.type) {
            case Expose:
                if (e.xexpose.count == 0) paint();
                break;
            case MapNotify:
                box.mapped();
                break;
            case KeyPress: {
                const KeySym sym = XLookupKeysym(&e.xkey, 0);
                if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space || sym == XK_Escape) open = false;
                break;
            }
            case ButtonPress:
                if (e.xbutton.button == 1 && e.xbutton.x >= lay.button_x && e.xbutton.x < lay.button_x + lay.button_w &&
                    e.xbutton.y >= lay.button_y && e.xbutton.y < lay.button_y + lay.button_h)
                    open = false;
                break;
            case ClientMessage:
                if (static_cast<Atom>(e.xclient.data.l[0]) == c.atoms.wm_delete_window) open = false;
                break;
            default:
                break;
            }
        }
        if (!open) break;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 200);
    }
    --c.modal_depth;
    return IDOK;
}

}  // namespace plat
