// Pixel formats, rendering contexts and buffer swaps on a window's device context, over GLX.
// A pixel format is a 1-based index into the display's framebuffer configurations; contexts are
// legacy ones, so fixed-function OpenGL, display lists and GLU work. Palettes are recorded only:
// TrueColor visuals never need one.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/basic.h"

namespace plat {

struct pixel_format_descriptor {
    std::uint16_t nSize = 0;
    std::uint16_t nVersion = 0;
    std::uint32_t dwFlags = 0;
    std::uint8_t iPixelType = 0;
    std::uint8_t cColorBits = 0;
    std::uint8_t cRedBits = 0, cRedShift = 0, cGreenBits = 0, cGreenShift = 0, cBlueBits = 0, cBlueShift = 0;
    std::uint8_t cAlphaBits = 0, cAlphaShift = 0;
    std::uint8_t cAccumBits = 0, cAccumRedBits = 0, cAccumGreenBits = 0, cAccumBlueBits = 0, cAccumAlphaBits = 0;
    std::uint8_t cDepthBits = 0;
    std::uint8_t cStencilBits = 0;
    std::uint8_t cAuxBuffers = 0;
    std::uint8_t iLayerType = 0;
    std::uint8_t bReserved = 0;
    std::uint32_t dwLayerMask = 0, dwVisibleMask = 0, dwDamageMask = 0;
};

inline constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x01, PFD_STEREO = 0x02, PFD_DRAW_TO_WINDOW = 0x04,
                               PFD_DRAW_TO_BITMAP = 0x08, PFD_SUPPORT_GDI = 0x10, PFD_SUPPORT_OPENGL = 0x20,
                               PFD_NEED_PALETTE = 0x80;
inline constexpr std::uint8_t PFD_TYPE_RGBA = 0, PFD_TYPE_COLORINDEX = 1, PFD_MAIN_PLANE = 0;

int choose_pixel_format(hdc dc, const pixel_format_descriptor& wanted);
bool set_pixel_format(hdc dc, int format, const pixel_format_descriptor& wanted);
int get_pixel_format(hdc dc);
// Fills `out` (when not null and size >= 40) and returns the number of formats, 0 on failure.
int describe_pixel_format(hdc dc, int format, std::uint32_t size, pixel_format_descriptor* out);

using hglrc = std::uint32_t;
hglrc create_context(hdc dc);  // 0 on failure
bool make_current(hdc dc, hglrc context);
bool swap_buffers(hdc dc);
std::uint64_t swap_count();  // buffers presented so far, for tests and benchmarks

struct palette_entry {
    std::uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
struct log_palette {
    std::uint16_t palVersion = 0;
    std::uint16_t palNumEntries = 0;
    std::vector<palette_entry> palPalEntry;
};
using hpalette = std::uint32_t;
hpalette create_palette(const log_palette& palette);  // 0 on failure
hpalette select_palette(hdc dc, hpalette palette, bool force_background);
std::uint32_t realize_palette(hdc dc);

}  // namespace plat
