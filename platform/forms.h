// The forms run time: forms, picture boxes, labels and timers with their events, as the program's
// forms use them. A form and each picture box is an X window of its own; labels are drawn by their
// container. Places and sizes of a form are twips; those of controls are in their container's
// scale. Left out: menus, other controls, MDI, printing, drag and drop.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/basic.h"

namespace plat {

enum class scale_mode { twips = 1, pixels = 3 };
enum class border_style { none = 0, fixed_single = 1, sizable = 2 };
enum class window_state { normal = 0, minimized = 1, maximized = 2 };
enum class start_up_position { manual = 0, owner_centre = 1, screen_centre = 2, windows_default = 3 };

// Colours as &H00BBGGRR, or &H80000000 plus a system colour index.
inline constexpr std::uint32_t COLOR_WINDOW_BACKGROUND = 0x80000005;
inline constexpr std::uint32_t COLOR_WINDOW_TEXT = 0x80000008;

class form;
class picture_box;

// Something that holds controls and has a scale: a form or a picture box.
class container {
public:
    virtual ~container() = default;
    scale_mode scale = scale_mode::twips;
    // Client size in this container's scale.
    virtual double scale_width() const = 0;
    virtual double scale_height() const = 0;
    double to_pixels_x(double v) const;
    double to_pixels_y(double v) const;
    double from_pixels_x(double px) const;
    double from_pixels_y(double px) const;
    virtual hwnd container_window() const = 0;
    virtual form& owning_form() = 0;
};

class label {
public:
    explicit label(container& parent) : parent_(&parent) {}
    std::string caption;  // UTF-8
    std::uint32_t fore_color = COLOR_WINDOW_TEXT;
    std::string font_name = "MS Sans Serif";
    double font_size = 8.25;  // points
    bool font_bold = false;
    int font_charset = 0;
    bool auto_size = true;
    bool transparent = true;
    double left = 0, top = 0, width = 0, height = 0;  // in the container's scale
    bool visible = true;
    container& parent() const { return *parent_; }

private:
    container* parent_;
};

class timer {
public:
    explicit timer(form& owner);
    ~timer();
    timer(const timer&) = delete;
    timer& operator=(const timer&) = delete;
    void set_interval(int milliseconds);
    int interval() const { return interval_; }
    void set_enabled(bool enabled);
    bool enabled() const { return enabled_; }
    std::function<void()> on_timer;

    // The layer's loop: start counting (at the form's load), stop (at its unload), fire when due.
    void start_counting();
    void stop_counting();
    bool counting() const { return counting_; }
    std::int64_t due_ns = 0;
    std::int64_t period_ns() const;

private:
    form* form_;
    int interval_ = 0;
    bool enabled_ = true;
    bool counting_ = false;
};

class picture_box : public container {
public:
    picture_box(container& parent, std::string name);
    ~picture_box() override;
    picture_box(const picture_box&) = delete;
    picture_box& operator=(const picture_box&) = delete;

    const std::string& name() const { return name_; }
    hwnd window() const { return window_; }
    hdc device_context() const { return window_; }  // read at each use: the window it draws on

    // Place and size in the container's scale.
    double left() const { return left_; }
    double top() const { return top_; }
    double width() const { return width_; }
    double height() const { return height_; }
    void set_left(double v);
    void set_top(double v);
    void set_width(double v);
    void set_height(double v);
    void move(double left, double top, double width, double height);
    bool visible() const { return visible_; }
    void set_visible(bool v);
    void set_focus();
    void refresh();  // draws again now

    std::uint32_t back_color = COLOR_WINDOW_BACKGROUND;
    std::uint32_t fore_color = COLOR_WINDOW_TEXT;
    border_style border = border_style::fixed_single;
    std::span<const std::uint8_t> picture;  // JPEG data, drawn at its own size from the top-left
    std::vector<std::unique_ptr<label>> labels;
    label& add_label();

    // Events
    std::function<void()> on_paint;
    std::function<void(std::int16_t& key_code, std::int16_t shift)> on_key_down;
    std::function<void(std::int16_t& key_code, std::int16_t shift)> on_key_up;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> on_mouse_move;

    double scale_width() const override;
    double scale_height() const override;
    hwnd container_window() const override { return window_; }
    form& owning_form() override { return parent_->owning_form(); }
    container& parent() const { return *parent_; }

    // Layer side
    void create_window();
    void destroy_window();
    void paint_now();
    void add_child(picture_box& box);
    void remove_child(picture_box& box);
    int client_offset() const;  // border width in pixels
    static lresult own_window_proc(hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam);

private:
    void apply_geometry();
    void update_mapping(bool raise);
    void draw_picture_and_labels();
    container* parent_;
    picture_box* parent_box_;  // the box this one sits in, if any
    form* form_;
    std::string name_;
    hwnd window_ = 0;
    double left_ = 0, top_ = 0, width_ = 100, height_ = 100;
    bool visible_ = true;
    bool mapped_ = false;  // what we last asked of the server
    struct image_cache;
    std::unique_ptr<image_cache> image_;
    std::vector<picture_box*> children_;
};

class form : public container {
public:
    explicit form(std::string caption);
    ~form() override;
    form(const form&) = delete;
    form& operator=(const form&) = delete;

    // Settings; read when the form is loaded.
    std::string caption;
    border_style border = border_style::sizable;
    window_state state = window_state::normal;
    bool show_in_taskbar = true;
    bool control_box = true;
    bool min_button = true;
    bool max_button = true;
    start_up_position start_position = start_up_position::windows_default;
    std::uint32_t back_color = COLOR_WINDOW_BACKGROUND;
    std::span<const std::uint8_t> icon;  // JPEG data
    bool key_preview = false;
    bool auto_redraw = false;

    // Events
    virtual void Form_Load() {}
    virtual void Form_Resize() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_Unload(std::int16_t& /*cancel*/) {}
    virtual void Form_Terminate() {}

    void load();  // creates the windows, starts the timers, runs Load; once
    void show();  // loads when needed, shows and activates
    void unload();
    bool loaded() const { return loaded_; }
    bool visible() const { return visible_; }
    hwnd window();  // asking for the handle of a form that is not loaded loads it

    // Place and size in twips.
    double left() const;
    double top() const;
    double width() const;
    double height() const;
    void set_width(double twips);
    void set_height(double twips);
    void move(double left, double top, double width, double height);

    double scale_width() const override;
    double scale_height() const override;
    hwnd container_window() const override { return window_; }
    form& owning_form() override { return *this; }

    // Controls register themselves with their form when they are made and leave it when they
    // are destroyed: a derived form's controls die before this base does.
    void add_control(picture_box& box);
    void remove_control(picture_box& box);
    picture_box* box_of(hwnd window) const;
    void add_timer(timer& t);
    void remove_timer(timer& t);
    label& add_label();
    std::vector<std::unique_ptr<label>> labels;

    // Layer side
    // Another client destroyed the form's window or one of its boxes: the form unloads as a close
    // request would unload it, and no Unload can keep it.
    void window_destroyed();
    void client_size_changed(int width_px, int height_px);
    void activate_event();
    void deactivate_event();
    void apply_task_visibility(bool visible);
    void paint_now();
    static lresult own_window_proc(hwnd window, std::uint32_t message, std::int32_t wparam, std::int32_t lparam);

private:
    void create_window();
    void place_window();
    void write_placement_hints();
    hwnd window_ = 0;
    bool loaded_ = false;
    bool window_gone_ = false;
    bool visible_ = false;
    int x_px_ = 0, y_px_ = 0, width_px_ = 0, height_px_ = 0;
    std::vector<picture_box*> boxes_;
    std::vector<timer*> timers_;
};

}  // namespace plat
