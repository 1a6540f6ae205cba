// The drawn controls that every box and dialog of the layer shares: its ground, text, push
// buttons and text fields, in one look. Internal to platform/.
#pragma once
#include <cstdint>
#include <string>

#include "platform/x11_context.h"

namespace plat::x11 {

// &H00BBGGRR colours of the boxes and dialogs.
inline constexpr std::uint32_t dialog_ground = 0x00F0F0F0;
inline constexpr std::uint32_t dialog_text = 0x00000000;
inline constexpr std::uint32_t dialog_error_text = 0x000000C0;

inline constexpr int button_width = 80, button_height = 26;

struct control_rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The font of every box and dialog text.
XftFont* dialog_font();

// One paint of a box or dialog: the window cleared to its ground, then drawn on.
class dialog_painter {
public:
    explicit dialog_painter(Window window);
    dialog_painter(const dialog_painter&) = delete;
    dialog_painter& operator=(const dialog_painter&) = delete;

    Display* display() const { return display_; }
    Window window() const { return window_; }
    GC gc() const { return gc_.get(); }

    void text(int x, int baseline, const std::string& utf8, std::uint32_t colour = dialog_text);
    // The default button (the one Enter presses) has the accent frame.
    void button(const control_rect& r, const std::string& label, bool is_default);
    // A field shows `shown` (a password field shows its mask); the focused one has the accent frame.
    void field(const control_rect& r, const std::string& shown, bool focused);

private:
    void frame(const control_rect& r, std::uint32_t fill, bool accent);
    Display* display_;
    Window window_;
    gc_ptr gc_;
};

}  // namespace plat::x11
