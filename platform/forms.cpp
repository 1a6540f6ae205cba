// Forms, picture boxes, labels and timers over X11 windows.
#include "platform/forms.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cmath>
#include <time.h>

#include "platform/app.h"
#include "platform/decode_ahead.h"
#include "platform/message_words.h"
#include "platform/picture.h"
#include "platform/screen_image.h"
#include "platform/windows.h"
#include "platform/wm_protocol.h"
#include "platform/x11_context.h"

namespace plat {

using namespace x11;

namespace {

int to_px(double v) { return static_cast<int>(std::lround(v)); }

// The buttons of a MouseMove event.
constexpr int left_button = 1, right_button = 2, middle_button = 4;

unsigned int positive(int v) { return static_cast<unsigned int>(std::max(1, v)); }

constexpr long event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | PointerMotionMask |
                            ButtonPressMask | FocusChangeMask;
// A form's window also hears its property changes: they carry the server's time.
constexpr long form_event_mask = event_mask | PropertyChangeMask;

void set_icon(Window w, std::span<const std::uint8_t> jpeg) {
    if (jpeg.empty()) return;
    try {
        const picture pic(jpeg);
        const auto bgrx = decode_bgrx_top_down(pic);
        std::vector<long> data;
        data.reserve(2 + static_cast<std::size_t>(pic.width() * pic.height()));
        data.push_back(pic.width());
        data.push_back(pic.height());
        for (std::size_t i = 0; i + 3 < bgrx.size(); i += 4)
            data.push_back(static_cast<long>(0xFF000000u | (static_cast<unsigned long>(bgrx[i + 2]) << 16) |
                                             (static_cast<unsigned long>(bgrx[i + 1]) << 8) | bgrx[i]));
        XChangeProperty(dpy(), w, ctx().atoms.net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    } catch (const basic_error&) {
        // A form without its icon is still a form.
    }
}

}  // namespace

// ---- container ---------------------------------------------------------------------------------

double container::to_pixels_x(double v) const { return scale == scale_mode::pixels ? v : v / twips_per_pixel_x(); }
double container::to_pixels_y(double v) const { return scale == scale_mode::pixels ? v : v / twips_per_pixel_y(); }
double container::from_pixels_x(double px) const { return scale == scale_mode::pixels ? px : px * twips_per_pixel_x(); }
double container::from_pixels_y(double px) const { return scale == scale_mode::pixels ? px : px * twips_per_pixel_y(); }

// ---- timer -------------------------------------------------------------------------------------

timer::timer(form& owner) : form_(&owner) { owner.add_timer(*this); }

timer::~timer() {
    stop_counting();
    form_->remove_timer(*this);
}

void timer::set_interval(int milliseconds) {
    interval_ = milliseconds;
    if (counting_) due_ns = monotonic_ns() + period_ns();
}

void timer::set_enabled(bool enabled) {
    if (enabled && !enabled_ && counting_) due_ns = monotonic_ns() + period_ns();
    enabled_ = enabled;
}

// The platform the program first ran on delivers a timer at most once per 1/64 s.
std::int64_t timer::period_ns() const { return std::max<std::int64_t>(interval_ * 1000000LL, 15625000LL); }

void timer::start_counting() {
    if (counting_ || interval_ <= 0) return;
    counting_ = true;
    due_ns = monotonic_ns() + period_ns();
    ctx().timers.push_back(this);
}

void timer::stop_counting() {
    if (!counting_) return;
    counting_ = false;
    if (has_context()) {
        auto& v = ctx().timers;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

// ---- picture box -------------------------------------------------------------------------------

struct picture_box::image_cache {
    std::span<const std::uint8_t> source;
    screen_image image;
};

picture_box::picture_box(container& parent, std::string name)
    : parent_(&parent),
      parent_box_(dynamic_cast<picture_box*>(&parent)),
      form_(&parent.owning_form()),
      name_(std::move(name)) {
    form_->add_control(*this);
    if (parent_box_) parent_box_->add_child(*this);
}

picture_box::~picture_box() {
    destroy_window();
    if (parent_box_) parent_box_->remove_child(*this);
    form_->remove_control(*this);
}

label& picture_box::add_label() {
    labels.push_back(std::make_unique<label>(*this));
    return *labels.back();
}

double picture_box::scale_width() const {
    const double px = std::max(0.0, parent_->to_pixels_x(width_) - 2.0 * client_offset());
    return from_pixels_x(px);
}

double picture_box::scale_height() const {
    const double px = std::max(0.0, parent_->to_pixels_y(height_) - 2.0 * client_offset());
    return from_pixels_y(px);
}

int picture_box::client_offset() const { return border == border_style::none ? 0 : 2; }

void picture_box::set_left(double v) { move(v, top_, width_, height_); }
void picture_box::set_top(double v) { move(left_, v, width_, height_); }
void picture_box::set_width(double v) { move(left_, top_, v, height_); }
void picture_box::set_height(double v) { move(left_, top_, width_, v); }

void picture_box::move(double left, double top, double width, double height) {
    left_ = left;
    top_ = top;
    width_ = std::max(0.0, width);
    height_ = std::max(0.0, height);
    apply_geometry();
}

void picture_box::apply_geometry() {
    if (!window_) return;
    const int offset = parent_box_ ? parent_box_->client_offset() : 0;
    const int x = to_px(parent_->to_pixels_x(left_)) + offset;
    const int y = to_px(parent_->to_pixels_y(top_)) + offset;
    const int w = to_px(parent_->to_pixels_x(width_));
    const int h = to_px(parent_->to_pixels_y(height_));
    if (window_record* r = find_record(window_)) {
        r->width = w;
        r->height = h;
        r->configure_serial = NextRequest(dpy());
    }
    XMoveResizeWindow(dpy(), window_, x, y, positive(w), positive(h));
    update_mapping(false);
}

// A box of no width or height shows nothing. X has no empty windows, so such a box keeps a 1x1
// window that is unmapped until the box has a size again (else a box moved onto the root would
// show as a dot, or be framed by a window manager).
void picture_box::update_mapping(bool raise) {
    if (!window_) return;
    const bool empty = to_px(parent_->to_pixels_x(width_)) <= 0 || to_px(parent_->to_pixels_y(height_)) <= 0;
    const bool want = visible_ && !empty;
    if (want == mapped_) return;
    mapped_ = want;
    if (want) {
        if (raise)
            XMapRaised(dpy(), window_);
        else
            XMapWindow(dpy(), window_);
    } else {
        XUnmapWindow(dpy(), window_);
    }
    if (window_record* r = find_record(window_)) r->mapped = want;
}

void picture_box::set_visible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    if (!window_) return;
    error_trap trap;
    if (!v) image_.reset();  // a hidden box keeps no decoded pixels
    update_mapping(true);
}

void picture_box::set_focus() { plat::set_focus(window_); }

void picture_box::refresh() { paint_now(); }

void picture_box::create_window() {
    if (window_) return;
    auto& c = ctx();
    Display* d = c.display.get();
    XSetWindowAttributes attrs{};
    attrs.background_pixel = pixel_of(back_color);
    attrs.event_mask = event_mask;
    attrs.colormap = c.colormap;
    attrs.border_pixel = 0;
    const Window w = XCreateWindow(d, parent_->container_window(), 0, 0, 1, 1, 0, c.depth, InputOutput, c.visual,
                                   CWBackPixel | CWEventMask | CWColormap | CWBorderPixel, &attrs);
    window_ = static_cast<hwnd>(w);
    window_record r;
    r.kind = window_kind::picture_box;
    r.own_proc = &picture_box::own_window_proc;
    r.proc = r.own_proc;
    r.parent = parent_->container_window();
    r.owner_form = &owning_form();
    r.owner_control = nullptr;
    c.windows[window_] = r;
    mapped_ = false;
    apply_geometry();  // maps the window when the box is visible and not empty
    for (auto& child : children_) child->create_window();
}

void picture_box::destroy_window() {
    if (!window_ || !has_context()) {
        window_ = 0;
        return;
    }
    for (auto& child : children_) child->destroy_window();
    auto& c = ctx();
    {
        error_trap trap;
        XDestroyWindow(c.display.get(), window_);
    }
    c.windows.erase(window_);
    window_ = 0;
    mapped_ = false;
    image_.reset();
}

void picture_box::add_child(picture_box& box) { children_.push_back(&box); }

void picture_box::remove_child(picture_box& box) { std::erase(children_, &box); }

void picture_box::draw_picture_and_labels() {
    Display* d = dpy();
    const int off = client_offset();
    XClearWindow(d, window_);
    if (!picture.empty()) {
        if (!image_ || image_->source.data() != picture.data()) {
            auto cache = std::make_unique<image_cache>();
            try {
                const plat::picture pic(picture);
                cache->image = to_screen_image(decode_bgrx_top_down(pic), pic.width(), pic.height());
                cache->source = picture;
            } catch (const basic_error&) {
                cache->image = {};
            }
            image_ = std::move(cache);
        }
        put_screen_image(window_, image_->image, off, off);
    }
    if (border == border_style::fixed_single) {
        // A sunken frame two pixels wide; the inside starts behind it.
        const int w = find_record(window_) ? find_record(window_)->width : 0;
        const int h = find_record(window_) ? find_record(window_)->height : 0;
        const gc_ptr owned_gc = make_gc(d, window_);
        GC gc = owned_gc.get();
        XSetForeground(d, gc, pixel_of(0x00808080));
        XDrawLine(d, window_, gc, 0, 0, w - 1, 0);
        XDrawLine(d, window_, gc, 0, 0, 0, h - 1);
        XSetForeground(d, gc, pixel_of(0x00404040));
        XDrawLine(d, window_, gc, 1, 1, w - 2, 1);
        XDrawLine(d, window_, gc, 1, 1, 1, h - 2);
        XSetForeground(d, gc, pixel_of(0x00FFFFFF));
        XDrawLine(d, window_, gc, 0, h - 1, w - 1, h - 1);
        XDrawLine(d, window_, gc, w - 1, 0, w - 1, h - 1);
        XSetForeground(d, gc, pixel_of(0x00D4D0C8));
        XDrawLine(d, window_, gc, 1, h - 2, w - 2, h - 2);
        XDrawLine(d, window_, gc, w - 2, 1, w - 2, h - 2);
    }
    for (const auto& l : labels) {
        if (!l->visible || l->caption.empty()) continue;
        XftFont* font = open_font(l->font_name, l->font_size, l->font_bold);
        const text_size size = measure_text(font, l->caption);
        if (l->auto_size) {
            l->width = from_pixels_x(size.width);
            l->height = from_pixels_y(size.height);
        }
        draw_text(window_, font, to_px(to_pixels_x(l->left)) + off, to_px(to_pixels_y(l->top)) + off + size.ascent,
                  l->caption, l->fore_color);
    }
}

void picture_box::paint_now() {
    if (!window_) return;
    const window_record* r = find_record(window_);
    if (r && r->pixel_format == 0) {
        error_trap trap;
        draw_picture_and_labels();
    }
    if (on_paint) on_paint();
}

lresult picture_box::own_window_proc(hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam) {
    const window_record* r = find_record(window);
    if (!r || !r->owner_form) return 0;
    picture_box* box = r->owner_form->box_of(window);
    if (!box) return 0;
    switch (message) {
    case WM_PAINT:
        box->paint_now();
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (auto& handler = message == WM_KEYDOWN ? box->on_key_down : box->on_key_up) {
            std::int16_t key = static_cast<std::int16_t>(wparam);
            handler(key, static_cast<std::int16_t>(lparam & (SHIFT_MASK | CTRL_MASK | ALT_MASK)));
        }
        return 0;
    case WM_MOUSEMOVE:
        if (box->on_mouse_move) {
            const std::uint16_t held = low_word(wparam);
            const auto button = static_cast<std::int16_t>(((held & MK_LBUTTON) ? left_button : 0) |
                                                          ((held & MK_RBUTTON) ? right_button : 0) |
                                                          ((held & MK_MBUTTON) ? middle_button : 0));
            const auto shift = static_cast<std::int16_t>(high_word(wparam) & (SHIFT_MASK | CTRL_MASK | ALT_MASK));
            const point at = lparam_point(lparam);
            box->on_mouse_move(button, shift, static_cast<float>(box->from_pixels_x(at.x)),
                               static_cast<float>(box->from_pixels_y(at.y)));
        }
        return 0;
    default:
        return 0;
    }
}

// ---- form --------------------------------------------------------------------------------------

form::form(std::string caption_text) : caption(std::move(caption_text)) {}

// The controls are gone by now (members die before their base): each has taken its window and its
// timer entry with it, so only the form's own window is left.
form::~form() {
    if (loaded_ && has_context()) {
        auto& c = ctx();
        {
            error_trap trap;
            XDestroyWindow(c.display.get(), window_);
        }
        c.windows.erase(window_);
        if (c.active_form == this) c.active_form = nullptr;
        --c.loaded_forms;
    }
}

void form::add_control(picture_box& box) { boxes_.push_back(&box); }
void form::remove_control(picture_box& box) { std::erase(boxes_, &box); }
void form::add_timer(timer& t) { timers_.push_back(&t); }
void form::remove_timer(timer& t) { std::erase(timers_, &t); }

label& form::add_label() {
    labels.push_back(std::make_unique<label>(*this));
    return *labels.back();
}

picture_box* form::box_of(hwnd window) const {
    for (picture_box* b : boxes_)
        if (b->window() == window) return b;
    return nullptr;
}

double form::left() const { return static_cast<double>(x_px_) * twips_per_pixel_x(); }
double form::top() const { return static_cast<double>(y_px_) * twips_per_pixel_y(); }
double form::width() const { return static_cast<double>(width_px_) * twips_per_pixel_x(); }
double form::height() const { return static_cast<double>(height_px_) * twips_per_pixel_y(); }

void form::set_width(double twips) { move(left(), top(), twips, height()); }
void form::set_height(double twips) { move(left(), top(), width(), twips); }

void form::move(double left_twips, double top_twips, double width_twips, double height_twips) {
    x_px_ = to_px(left_twips / twips_per_pixel_x());
    y_px_ = to_px(top_twips / twips_per_pixel_y());
    const int w = std::max(0, to_px(width_twips / twips_per_pixel_x()));
    const int h = std::max(0, to_px(height_twips / twips_per_pixel_y()));
    const bool changed = w != width_px_ || h != height_px_;
    width_px_ = w;
    height_px_ = h;
    if (window_record* r = find_record(window_)) {
        r->width = w;
        r->height = h;
    }
    place_window();
    // Resize comes for a shown form only; sizes set while it is hidden reach it when it shows.
    if (changed && visible_) Form_Resize();
}

void form::place_window() {
    if (!window_) return;
    if (window_record* r = find_record(window_)) r->configure_serial = NextRequest(dpy());
    XMoveResizeWindow(dpy(), window_, x_px_, y_px_, positive(width_px_), positive(height_px_));
}

double form::scale_width() const { return from_pixels_x(width_px_); }
double form::scale_height() const { return from_pixels_y(height_px_); }

void form::client_size_changed(int width_px, int height_px) {
    // A size the window manager gave the window: taken as it is, not placed again.
    const bool changed = width_px != width_px_ || height_px != height_px_;
    width_px_ = width_px;
    height_px_ = height_px;
    if (window_record* r = find_record(window_)) {
        r->width = width_px;
        r->height = height_px;
    }
    if (changed && visible_) Form_Resize();
}

hwnd form::window() {
    if (!loaded_) load();
    return window_;
}

void form::create_window() {
    auto& c = ctx();
    Display* d = c.display.get();
    XSetWindowAttributes attrs{};
    attrs.background_pixel = pixel_of(back_color);
    attrs.event_mask = form_event_mask;
    attrs.colormap = c.colormap;
    attrs.border_pixel = 0;
    const Window w = XCreateWindow(d, c.root, x_px_, y_px_, positive(width_px_), positive(height_px_), 0, c.depth,
                                   InputOutput, c.visual, CWBackPixel | CWEventMask | CWColormap | CWBorderPixel, &attrs);
    window_ = static_cast<hwnd>(w);
    window_record r;
    r.kind = window_kind::form;
    r.own_proc = &form::own_window_proc;
    r.proc = r.own_proc;
    r.owner_form = this;
    r.width = width_px_;
    r.height = height_px_;
    c.windows[window_] = r;

    set_utf8_title(w, caption);
    Atom protocols[] = {c.atoms.wm_delete_window};
    XSetWMProtocols(d, w, protocols, 1);
    XClassHint cls{const_cast<char*>("quenmira"), const_cast<char*>("Quenmira")};
    XSetClassHint(d, w, &cls);
    const long pid = static_cast<long>(getpid());
    XChangeProperty(d, w, c.atoms.net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    set_icon(w, icon);
    set_wm_hints(w);
    write_placement_hints();

    using namespace motif;
    hints frame;
    frame.flags = hints_functions | hints_decorations;
    if (border == border_style::none) {
        frame.functions = func_all;
        frame.decorations = 0;
    } else if (border == border_style::fixed_single) {
        frame.functions = func_move | (control_box ? func_close : 0) | (min_button ? func_minimize : 0) |
                          (max_button ? func_maximize : 0);
        frame.decorations = decor_border | decor_title | (control_box ? decor_menu : 0) |
                            (min_button ? decor_minimize : 0) | (max_button ? decor_maximize : 0);
    } else {
        frame.functions = func_all;
        frame.decorations = decor_all;
    }
    XChangeProperty(d, w, c.atoms.motif_wm_hints, c.atoms.motif_wm_hints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&frame), hints_items);
    apply_cursor(w);
}

// The place and size the program gave the window, so that no window manager asks the user to
// place it. NOTE: twm 1.0.10's stock configuration does that for a window without them, grabbing
// the server meanwhile (StartModes.ViewerCoversTheScreenOnTopWithoutTaskbarEntryOrCursor/twm).
void form::write_placement_hints() {
    XSizeHints size{};
    size.flags = USPosition | USSize | PPosition | PSize;
    size.x = x_px_;
    size.y = y_px_;
    size.width = static_cast<int>(positive(width_px_));
    size.height = static_cast<int>(positive(height_px_));
    if (border == border_style::none) {
        // NOTE: twm 1.0.10 ignores _MOTIF_WM_HINTS and frames every window with a title bar. With
        // static gravity the frame goes around the window where it was placed, so a borderless
        // screen-sized window still covers the screen
        // (StartModes.ViewerCoversTheScreenOnTopWithoutTaskbarEntryOrCursor/twm).
        size.flags |= PWinGravity;
        size.win_gravity = StaticGravity;
    } else if (border == border_style::fixed_single) {
        size.flags |= PMinSize | PMaxSize;
        size.min_width = size.max_width = size.width;
        size.min_height = size.max_height = size.height;
    }
    XSetWMNormalHints(dpy(), window_, &size);
}

void form::load() {
    if (loaded_) return;
    auto& c = ctx();
    loaded_ = true;
    ++c.loaded_forms;
    if (state == window_state::maximized) {
        width_px_ = screen_width_pixels();
        height_px_ = screen_height_pixels();
    } else if (start_position == start_up_position::screen_centre) {
        x_px_ = (screen_width_pixels() - width_px_) / 2;
        y_px_ = (screen_height_pixels() - height_px_) / 2;
    }
    // Hidden boxes hold pictures for later: they are decoded on a helper thread while the window
    // is made and Load runs.
    std::vector<std::span<const std::uint8_t>> hidden_pictures;
    for (const picture_box* b : boxes_)
        if (!b->visible() && !b->picture.empty()) hidden_pictures.push_back(b->picture);
    const decode_ahead ahead(std::move(hidden_pictures));
    create_window();
    for (picture_box* b : boxes_)
        if (&b->parent() == this) b->create_window();
    for (timer* t : timers_) t->start_counting();
    Form_Load();
}

void form::apply_task_visibility(bool task_visible) {
    // A hidden form takes the state when it is shown; a shown one is told now.
    if (!window_ || !visible_ || !show_in_taskbar) return;
    const auto& a = ctx().atoms;
    change_net_wm_state(window_, task_visible ? ewmh::state_action::remove : ewmh::state_action::add,
                        {a.net_wm_state_skip_taskbar, a.net_wm_state_skip_pager});
}

void form::show() {
    load();
    if (visible_) return;
    auto& c = ctx();
    Display* d = c.display.get();
    if (state == window_state::maximized) {
        width_px_ = screen_width_pixels();
        height_px_ = screen_height_pixels();
        if (border == border_style::none) x_px_ = y_px_ = 0;
        place_window();
    } else if (start_position == start_up_position::screen_centre) {
        x_px_ = (screen_width_pixels() - width_px_) / 2;
        y_px_ = (screen_height_pixels() - height_px_) / 2;
        place_window();
    }
    write_placement_hints();
    const bool fullscreen = state == window_state::maximized && border == border_style::none;
    std::vector<Atom> states;
    if (fullscreen) states.push_back(c.atoms.net_wm_state_fullscreen);
    if (!show_in_taskbar || !c.task_visible) {
        states.push_back(c.atoms.net_wm_state_skip_taskbar);
        states.push_back(c.atoms.net_wm_state_skip_pager);
    }
    set_net_wm_state(window_, states);
    if (window_record* r = find_record(window_)) {
        r->width = width_px_;
        r->height = height_px_;
        r->mapped = true;
        r->fullscreen = fullscreen;
        // Showing a form makes it the active window, once the server (or the window manager,
        // which maps it in its own time) has mapped it: a window not yet viewable cannot have it.
        r->activate_when_mapped = true;
    }
    XMapRaised(d, window_);
    visible_ = true;
    XFlush(d);
    Form_Resize();
    activate_event();
}

void form::activate_event() {
    auto& c = ctx();
    if (c.active_form == this) return;
    form* previous = c.active_form;
    c.active_form = this;
    if (previous) previous->deactivate_event();
    Form_Activate();
}

void form::deactivate_event() { Form_Deactivate(); }

void form::window_destroyed() {
    window_gone_ = true;
    unload();
}

void form::unload() {
    if (!loaded_) return;
    std::int16_t cancel = 0;
    Form_Unload(cancel);
    if ((cancel != 0 && !window_gone_) || !loaded_) return;
    auto& c = ctx();
    for (timer* t : timers_) t->stop_counting();
    for (picture_box* b : boxes_)
        if (&b->parent() == this) b->destroy_window();
    {
        error_trap trap;
        XDestroyWindow(c.display.get(), window_);
    }
    c.windows.erase(window_);
    window_ = 0;
    loaded_ = false;
    window_gone_ = false;
    visible_ = false;
    if (c.active_form == this) c.active_form = nullptr;
    --c.loaded_forms;
    XFlush(c.display.get());
}

void form::paint_now() {
    if (!window_) return;
    error_trap trap;
    XClearWindow(dpy(), window_);
    for (const auto& l : labels) {
        if (!l->visible || l->caption.empty()) continue;
        XftFont* font = open_font(l->font_name, l->font_size, l->font_bold);
        const text_size size = measure_text(font, l->caption);
        draw_text(window_, font, to_px(to_pixels_x(l->left)), to_px(to_pixels_y(l->top)) + size.ascent, l->caption,
                  l->fore_color);
    }
}

lresult form::own_window_proc(hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam) {
    const window_record* r = find_record(window);
    if (!r || !r->owner_form) return 0;
    form* f = r->owner_form;
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        // A form with controls never keeps the focus itself: a key that reaches its window
        // (before a control took the focus) belongs to its first visible picture box.
        for (picture_box* b : f->boxes_)
            if (b->visible() && b->window()) return send_message(b->window(), message, wparam, lparam);
        return 0;
    case WM_PAINT:
        f->paint_now();
        return 0;
    case WM_SIZE:
        f->client_size_changed(low_word(lparam), high_word(lparam));
        return 0;
    case WM_CLOSE:
        f->unload();
        return 0;
    default:
        return 0;
    }
}

}  // namespace plat
