// Text drawing with Xft for labels, message boxes and dialogs.
#include <cmath>
#include <string>

#include "platform/app.h"
#include "platform/x11_context.h"

namespace plat::x11 {

double screen_dpi() { return 1440.0 / static_cast<double>(twips_per_pixel_y()); }

XftFont* open_font(const std::string& family, double points, bool bold) {
    auto& c = ctx();
    const std::string key = family + "|" + std::to_string(points) + (bold ? "|b" : "|r");
    if (auto it = c.fonts.find(key); it != c.fonts.end()) return it->second.get();
    const double pixels = points * screen_dpi() / 72.0;
    // Smoothed edges mix colours that only TrueColor screens hold, and the server's blending on a
    // screen with a colour map keeps the map it saw first (cells allocated later come out wrong):
    // there glyphs are drawn whole, with the core protocol, in the text's own cell.
    const Bool smooth = c.visual->c_class == TrueColor ? True : False;
    XftFont* f = XftFontOpen(c.display.get(), c.screen, XFT_FAMILY, XftTypeString, family.c_str(), XFT_PIXEL_SIZE,
                             XftTypeDouble, pixels, XFT_WEIGHT, XftTypeInteger,
                             bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, XFT_ANTIALIAS, XftTypeBool, smooth, XFT_RENDER,
                             XftTypeBool, smooth, nullptr);
    if (!f) f = XftFontOpenName(c.display.get(), c.screen, "sans-10");
    c.fonts.emplace(key, font_ptr(f, font_closer{c.display.get()}));
    return f;
}

text_size measure_text(XftFont* font, const std::string& utf8) {
    if (!font) return {};
    XGlyphInfo info{};
    XftTextExtentsUtf8(dpy(), font, reinterpret_cast<const FcChar8*>(utf8.data()), static_cast<int>(utf8.size()), &info);
    return {info.xOff, font->ascent + font->descent, font->ascent};
}

void draw_text(Window w, XftFont* font, int x, int baseline, const std::string& utf8, std::uint32_t colour) {
    auto& c = ctx();
    if (!font || utf8.empty()) return;
    Display* d = c.display.get();
    XftDraw* draw = XftDrawCreate(d, w, c.visual, c.colormap);
    if (!draw) return;
    if (colour & 0x80000000u) colour = (colour & 0xFF) == 5 ? 0x00FFFFFF : 0x00000000;
    XRenderColor rc{};
    rc.red = static_cast<unsigned short>((colour & 0xFF) * 257);
    rc.green = static_cast<unsigned short>(((colour >> 8) & 0xFF) * 257);
    rc.blue = static_cast<unsigned short>(((colour >> 16) & 0xFF) * 257);
    rc.alpha = 0xFFFF;
    // The pixel as the layer's other drawing takes it: a colour-map cell on 8-bit screens.
    XftColor xc{};
    xc.pixel = pixel_of(colour);
    xc.color = rc;
    XftDrawStringUtf8(draw, &xc, font, x, baseline, reinterpret_cast<const FcChar8*>(utf8.data()),
                      static_cast<int>(utf8.size()));
    XftDrawDestroy(draw);
}

}  // namespace plat::x11
