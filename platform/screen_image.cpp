// Screen images: the pixmap format of the visual's depth gives the bits a pixel and the row
// padding; TrueColor takes the visual's masks, visuals with a colour map a cube of shared cells.
#include "platform/screen_image.h"

#include "platform/x11_context.h"

namespace plat::x11 {

namespace {

pixel_layout screen_layout() {
    auto& c = ctx();
    pixel_layout layout;
    layout.red_mask = static_cast<std::uint32_t>(c.visual->red_mask);
    layout.green_mask = static_cast<std::uint32_t>(c.visual->green_mask);
    layout.blue_mask = static_cast<std::uint32_t>(c.visual->blue_mask);
    int count = 0;
    x_unique<XPixmapFormatValues> formats(XListPixmapFormats(c.display.get(), &count));
    for (int i = 0; formats && i < count; ++i)
        if (formats.get()[i].depth == c.depth) {
            layout.bits_per_pixel = formats.get()[i].bits_per_pixel;
            layout.scanline_pad = formats.get()[i].scanline_pad;
        }
    return layout;
}

colour_cube screen_cube() {
    colour_cube cube{};
    for (int r = 0; r < cube_levels; ++r)
        for (int g = 0; g < cube_levels; ++g)
            for (int b = 0; b < cube_levels; ++b)
                cube[static_cast<std::size_t>((r * cube_levels + g) * cube_levels + b)] = static_cast<std::uint32_t>(
                    pixel_of(cube_level_value(r) | (std::uint32_t{cube_level_value(g)} << 8) |
                             (std::uint32_t{cube_level_value(b)} << 16)));
    return cube;
}

}  // namespace

screen_image to_screen_image(std::span<const std::uint8_t> bgrx, int width, int height) {
    screen_image image;
    image.layout = screen_layout();
    image.pixels = ctx().visual->c_class == TrueColor ? pack_by_masks(bgrx, width, height, image.layout)
                                                      : pack_by_cube(bgrx, width, height, image.layout, screen_cube());
    if (!image.pixels.bytes.empty()) {
        image.width = width;
        image.height = height;
    }
    return image;
}

void put_screen_image(Window w, const screen_image& image, int x, int y) {
    if (image.width <= 0 || image.height <= 0) return;
    auto& c = ctx();
    const pixel_layout& layout = image.layout;
    XImage img{};
    img.width = image.width;
    img.height = image.height;
    img.format = ZPixmap;
    img.data = const_cast<char*>(reinterpret_cast<const char*>(image.pixels.bytes.data()));
    // The bytes are written least significant first; Xlib reorders them for a server that differs.
    img.byte_order = LSBFirst;
    img.bitmap_unit = 32;
    img.bitmap_bit_order = LSBFirst;
    img.bitmap_pad = layout.scanline_pad;
    img.depth = c.depth;
    img.bytes_per_line = image.pixels.bytes_per_line;
    img.bits_per_pixel = layout.bits_per_pixel;
    img.red_mask = c.visual->red_mask;
    img.green_mask = c.visual->green_mask;
    img.blue_mask = c.visual->blue_mask;
    if (!XInitImage(&img)) return;
    const gc_ptr gc = make_gc(c.display.get(), w);
    XPutImage(c.display.get(), w, gc.get(), &img, 0, 0, x, y, static_cast<unsigned>(image.width),
              static_cast<unsigned>(image.height));
}

}  // namespace plat::x11
