// Pixel formats and contexts over GLX framebuffer configurations.
#include "platform/gl.h"

#include <GL/glx.h>

#include <algorithm>
#include <map>

#include "platform/x11_context.h"

namespace plat {

using namespace x11;

namespace {

// Asked once a connection: the question is a round trip, and choosing, setting and making a
// context each list the formats.
bool glx_available() {
    auto& c = ctx();
    if (!c.glx_available) {
        int error_base = 0, event_base = 0;
        c.glx_available = glXQueryExtension(c.display.get(), &error_base, &event_base) != False;
    }
    return *c.glx_available;
}

struct config_list {
    GLXFBConfig* configs = nullptr;
    int count = 0;
    config_list() {
        if (glx_available()) configs = glXGetFBConfigs(dpy(), ctx().screen, &count);
    }
    ~config_list() {
        if (configs) XFree(configs);
    }
    config_list(const config_list&) = delete;
    config_list& operator=(const config_list&) = delete;
};

int attribute(GLXFBConfig config, int name) {
    int value = 0;
    glXGetFBConfigAttrib(dpy(), config, name, &value);
    return value;
}

VisualID window_visual(hdc dc) {
    XWindowAttributes attrs{};
    error_trap trap;
    if (!XGetWindowAttributes(dpy(), dc, &attrs) || trap.failed()) return 0;
    return XVisualIDFromVisual(attrs.visual);
}

void describe(GLXFBConfig config, pixel_format_descriptor& out) {
    out = pixel_format_descriptor{};
    out.nSize = 40;
    out.nVersion = 1;
    const int drawable = attribute(config, GLX_DRAWABLE_TYPE);
    out.dwFlags = PFD_SUPPORT_OPENGL;
    if (drawable & GLX_WINDOW_BIT) out.dwFlags |= PFD_DRAW_TO_WINDOW;
    if (attribute(config, GLX_DOUBLEBUFFER)) out.dwFlags |= PFD_DOUBLEBUFFER;
    if (attribute(config, GLX_STEREO)) out.dwFlags |= PFD_STEREO;
    out.iPixelType = (attribute(config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
    out.cRedBits = static_cast<std::uint8_t>(attribute(config, GLX_RED_SIZE));
    out.cGreenBits = static_cast<std::uint8_t>(attribute(config, GLX_GREEN_SIZE));
    out.cBlueBits = static_cast<std::uint8_t>(attribute(config, GLX_BLUE_SIZE));
    out.cAlphaBits = static_cast<std::uint8_t>(attribute(config, GLX_ALPHA_SIZE));
    out.cColorBits = static_cast<std::uint8_t>(out.cRedBits + out.cGreenBits + out.cBlueBits);
    out.cDepthBits = static_cast<std::uint8_t>(attribute(config, GLX_DEPTH_SIZE));
    out.cStencilBits = static_cast<std::uint8_t>(attribute(config, GLX_STENCIL_SIZE));
    out.cAuxBuffers = static_cast<std::uint8_t>(attribute(config, GLX_AUX_BUFFERS));
    out.cAccumRedBits = static_cast<std::uint8_t>(attribute(config, GLX_ACCUM_RED_SIZE));
    out.cAccumGreenBits = static_cast<std::uint8_t>(attribute(config, GLX_ACCUM_GREEN_SIZE));
    out.cAccumBlueBits = static_cast<std::uint8_t>(attribute(config, GLX_ACCUM_BLUE_SIZE));
    out.cAccumAlphaBits = static_cast<std::uint8_t>(attribute(config, GLX_ACCUM_ALPHA_SIZE));
    out.cAccumBits = static_cast<std::uint8_t>(out.cAccumRedBits + out.cAccumGreenBits + out.cAccumBlueBits + out.cAccumAlphaBits);
}

}  // namespace

int choose_pixel_format(hdc dc, const pixel_format_descriptor& wanted) {
    if (!find_record(dc)) return 0;
    config_list list;
    // X fixes a window's visual when the window is made, so only formats on that visual can ever
    // be set. Among them the best match wins even when it falls short of what was asked (a screen
    // of 16-bit colour has only 5-6-5 formats): a window's device offers nothing else.
    const VisualID visual = window_visual(dc);
    int best = 0;
    long best_score = -1;
    for (int i = 0; i < list.count; ++i) {
        const GLXFBConfig config = list.configs[i];
        if (visual == 0 || static_cast<VisualID>(attribute(config, GLX_VISUAL_ID)) != visual) continue;
        pixel_format_descriptor d;
        describe(config, d);
        if (!(d.dwFlags & PFD_DRAW_TO_WINDOW)) continue;
        if (d.iPixelType != wanted.iPixelType) continue;
        if (attribute(config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG) continue;
        // What was asked and is missing costs most; what is added beyond it costs a little.
        long score = 1000000;
        if (((wanted.dwFlags & PFD_DOUBLEBUFFER) != 0) != ((d.dwFlags & PFD_DOUBLEBUFFER) != 0)) score -= 100000;
        score -= 1000 * std::max(0, wanted.cColorBits - d.cColorBits);
        score -= 500 * std::max(0, wanted.cDepthBits - d.cDepthBits);
        score -= 100 * std::max(0, d.cColorBits - wanted.cColorBits);
        score -= 50 * std::max(0, d.cDepthBits - wanted.cDepthBits);
        score -= 20 * std::max(0, d.cAlphaBits - wanted.cAlphaBits);
        score -= 20 * std::max(0, d.cStencilBits - wanted.cStencilBits);
        score -= 10 * std::max(0, d.cAccumBits - wanted.cAccumBits);
        score -= 10 * d.cAuxBuffers;
        if (score > best_score) {
            best_score = score;
            best = i + 1;
        }
    }
    return best;
}

bool set_pixel_format(hdc dc, int format, const pixel_format_descriptor&) {
    window_record* r = find_record(dc);
    if (!r || r->pixel_format != 0) return false;
    config_list list;
    if (format < 1 || format > list.count) return false;
    XVisualInfo* vi = glXGetVisualFromFBConfig(dpy(), list.configs[format - 1]);
    if (!vi) return false;
    const VisualID id = vi->visualid;
    XFree(vi);
    // NOTE: X fixes a window's visual when it is made; a format on another visual cannot be set.
    if (id != window_visual(dc)) return false;
    r->pixel_format = format;
    // The layer no longer paints the window: OpenGL covers it, and clearing it would flicker.
    error_trap trap;
    XSetWindowBackgroundPixmap(dpy(), dc, None);
    return true;
}

int get_pixel_format(hdc dc) {
    const window_record* r = find_record(dc);
    return r ? r->pixel_format : 0;
}

int describe_pixel_format(hdc dc, int format, std::uint32_t size, pixel_format_descriptor* out) {
    if (!find_record(dc)) return 0;
    config_list list;
    if (format < 1 || format > list.count) return 0;
    if (out && size >= 40) describe(list.configs[format - 1], *out);
    return list.count;
}

hglrc create_context(hdc dc) {
    const window_record* r = find_record(dc);
    if (!r || r->pixel_format == 0) return 0;
    config_list list;
    if (r->pixel_format > list.count) return 0;
    error_trap trap;
    GLXContext context = glXCreateNewContext(dpy(), list.configs[r->pixel_format - 1], GLX_RGBA_TYPE, nullptr, True);
    if (!context || trap.failed()) return 0;
    ctx().gl_contexts.push_back(context);
    return static_cast<hglrc>(ctx().gl_contexts.size());
}

bool make_current(hdc dc, hglrc context) {
    auto& s = ctx();
    if (context == 0) return glXMakeCurrent(dpy(), None, nullptr);
    if (context > s.gl_contexts.size() || !find_record(dc)) return false;
    error_trap trap;
    const bool ok = glXMakeCurrent(dpy(), dc, s.gl_contexts[context - 1]);
    return ok && !trap.failed();
}

bool swap_buffers(hdc dc) {
    const window_record* r = find_record(dc);
    if (!r || r->pixel_format == 0) return false;
    // A window whose foreign parent went away fails with BadDrawable, which the layer's handler
    // notes and drops; no sync here, the drawing path stays free of round trips.
    glXSwapBuffers(dpy(), dc);
    ++ctx().swap_count;
    return true;
}

std::uint64_t swap_count() { return ctx().swap_count; }

hpalette create_palette(const log_palette& palette) {
    if (palette.palVersion != 0x300 || palette.palNumEntries == 0 || palette.palPalEntry.size() < palette.palNumEntries)
        return 0;
    auto& s = ctx();
    const hpalette handle = static_cast<hpalette>(s.palettes.size() + 1);
    s.palettes.emplace(handle, palette);
    return handle;
}

hpalette select_palette(hdc dc, hpalette palette, bool) {
    auto& s = ctx();
    if (!s.palettes.count(palette)) return 0;
    const hpalette previous = s.selected_palettes.count(dc) ? s.selected_palettes[dc] : 0;
    s.selected_palettes[dc] = palette;
    return previous;
}

std::uint32_t realize_palette(hdc dc) {
    auto& s = ctx();
    auto it = s.selected_palettes.find(dc);
    if (it == s.selected_palettes.end()) return 0;
    return s.palettes[it->second].palNumEntries;
}

}  // namespace plat
