// The layer's handles, message numbers and key codes, with the values the program relies on.
// A window handle is the X window id; a device context is the window it draws on.
#pragma once
#include <cstdint>

namespace plat {

using hwnd = std::uint32_t;
using hdc = std::uint32_t;
using lresult = std::int32_t;
using window_proc = lresult (*)(hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam);

// Messages
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;

inline constexpr int WHEEL_DELTA = 120;

// Virtual-key codes
inline constexpr std::int16_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
                              VK_MENU = 18, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
                              VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39,
                              VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112, VK_F2 = 113,
                              VK_F3 = 114, VK_F4 = 115, VK_F5 = 116, VK_F6 = 117, VK_F7 = 118, VK_F8 = 119,
                              VK_F9 = 120, VK_F10 = 121, VK_F11 = 122, VK_F12 = 123;

// Shift state of key and mouse events
inline constexpr std::int16_t SHIFT_MASK = 1, CTRL_MASK = 2, ALT_MASK = 4;

// SetWindowPos
inline constexpr hwnd HWND_TOPMOST = static_cast<hwnd>(-1);
inline constexpr std::uint32_t SWP_NOSIZE = 0x01, SWP_NOMOVE = 0x02, SWP_NOACTIVATE = 0x10,
                               SWP_SHOWWINDOW = 0x40;

struct point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

}  // namespace plat
