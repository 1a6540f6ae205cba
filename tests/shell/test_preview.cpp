// The preview page as a screen-saver host sees it: the real program started with "/p <window>"
// draws into a window that the test makes, and gives it back or ends when the host says so. Two
// in-process tests look at the preview's window procedure and at label drawing.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/forms.h"
#include "platform/windows.h"
#include "shell/EkranKoruYordam.h"
#include "shell/FrmOnizleme.h"
#include "support/in_process.h"
#include "support/x_test_env.h"

using namespace testenv;

namespace {

constexpr const char* title = "Quenmira Ekran Koruyucusu";
constexpr int host_x = 100, host_y = 80, host_width = 152, host_height = 112;

int ignore_errors(Display*, XErrorEvent*) { return 0; }

bool window_exists(Display* d, Window w) {
    auto previous = XSetErrorHandler(ignore_errors);
    XWindowAttributes a{};
    const bool ok = XGetWindowAttributes(d, w, &a) != 0;
    XSync(d, False);
    XSetErrorHandler(previous);
    return ok;
}

bool is_white(std::uint32_t p) { return ((p >> 16) & 0xFF) >= 0xF0 && ((p >> 8) & 0xFF) >= 0xF0 && (p & 0xFF) >= 0xF0; }
bool is_red(std::uint32_t p) { return ((p >> 16) & 0xFF) >= 0xE0 && ((p >> 8) & 0xFF) <= 0x30 && (p & 0xFF) <= 0x30; }

// A plain window of the test's own connection standing in for the host's preview window. It
// watches its children, so the test sees the box come and go.
struct host_window {
    Display* d;
    Window w;
    int width, height;
    explicit host_window(Display* display, int w_px = host_width, int h_px = host_height)
        : d(display), width(w_px), height(h_px) {
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), host_x, host_y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, 0x00C000);
        XSelectInput(d, w, SubstructureNotifyMask);
        XMapWindow(d, w);
        XSync(d, False);
    }
    std::string switch_text() const { return "/p " + std::to_string(w); }
    // Waits until the program's box is the host's one child and returns it.
    Window wait_for_box() const {
        Window box = 0;
        wait_until(
            [&] {
                const auto kids = children_of(d, w);
                box = kids.size() == 1 && is_viewable(d, kids[0]) ? kids[0] : 0;
                return box != 0;
            },
            15s);
        return box;
    }
    std::vector<std::uint32_t> pixels() const { return screen_pixels(d, host_x, host_y, width, height); }
};

struct preview_run {
    temp_dir home;
    process program;
    preview_run(const xvfb& x, const std::string& args) : program({exe(), args}, x.child_env(home)) {}
};

}  // namespace

TEST(Preview, BlackPageFillsTheHostWithTheLabelsInPlace) {
    xvfb x;
    Display* d = x.display();
    host_window host(d);
    preview_run run(x, host.switch_text());
    const Window box = host.wait_for_box();
    ASSERT_NE(box, 0u) << run.program.output();

    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(window_geometry(d, box, bx, by, bw, bh));
    EXPECT_EQ(bx, host_x);
    EXPECT_EQ(by, host_y);
    EXPECT_EQ(bw, host_width);
    EXPECT_EQ(bh, host_height);

    // At 15 twips a pixel: labels 0, 1 and 3 begin at x 32, label 5 at 40, the red label 4 at 16.
    auto at = [](const std::vector<std::uint32_t>& px, int col, int row) { return px[static_cast<std::size_t>(row * host_width + col)]; };
    auto any_in = [&](const std::vector<std::uint32_t>& px, int x0, int y0, int x1, int y1, bool (*pred)(std::uint32_t)) {
        for (int row = y0; row < y1; ++row)
            for (int col = x0; col < x1; ++col)
                if (pred(at(px, col, row))) return true;
        return false;
    };
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(wait_until(
        [&] {
            px = host.pixels();
            return px.size() == static_cast<std::size_t>(host_width * host_height) && any_in(px, 16, 88, 152, 112, is_red);
        },
        5s));
    auto is_black = [](std::uint32_t p) { return p == 0; };
    auto not_black = [](std::uint32_t p) { return p != 0; };
    EXPECT_TRUE(any_in(px, 32, 0, 100, 16, is_white)) << "label 0";
    EXPECT_TRUE(any_in(px, 32, 16, 100, 40, is_white)) << "label 1";
    EXPECT_TRUE(any_in(px, 32, 48, 140, 64, is_white)) << "label 3";
    EXPECT_TRUE(any_in(px, 40, 64, 140, 80, is_white)) << "label 5";
    EXPECT_TRUE(any_in(px, 16, 88, 24, 112, is_red)) << "label 4 starts at its place";
    EXPECT_FALSE(any_in(px, 16, 88, 152, 112, is_white)) << "label 4 is red";
    // Nothing left of the labels, and nothing of the host's green shows anywhere.
    EXPECT_FALSE(any_in(px, 0, 0, 16, host_height, not_black));
    EXPECT_FALSE(any_in(px, 16, 0, 32, 88, not_black));
    EXPECT_FALSE(any_in(px, 0, 0, host_width, host_height, [](std::uint32_t p) { return p == 0x00C000; }));
    EXPECT_TRUE(is_black(at(px, host_width - 1, 0)));

    // The hidden form carries the title, so a viewer start meanwhile shows nothing.
    const Window form = find_window_titled(d, title, false);
    ASSERT_NE(form, 0u);
    EXPECT_FALSE(is_viewable(d, form));
    temp_dir home2;
    process viewer({exe(), "/S"}, x.child_env(home2));
    EXPECT_EQ(viewer.wait(10s), std::optional<int>(0));
    EXPECT_EQ(windows_titled(d, title).size(), 1u);
    EXPECT_TRUE(run.program.running());
}

// A larger text size: at 120 dots an inch a pixel is 12 twips. The box still fills the host, and
// the labels stand at their places in twips: 40, 50 and 20 pixels from the left, not 32, 40, 16.
TEST(Preview, AtOneHundredAndTwentyDotsAnInchTheLabelsKeepTheirPlacesInTwips) {
    xvfb x({.xft_dpi = 120});
    Display* d = x.display();
    constexpr int width = 240, height = 150;
    host_window host(d, width, height);
    preview_run run(x, host.switch_text());
    const Window box = host.wait_for_box();
    ASSERT_NE(box, 0u) << run.program.output();
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_TRUE(window_geometry(d, box, bx, by, bw, bh));
    EXPECT_EQ(bw, width);
    EXPECT_EQ(bh, height);

    std::vector<std::uint32_t> px;
    // The first column in rows [y0, y1) with a pixel that passes `pred`, or -1.
    auto first_column = [&](int y0, int y1, bool (*pred)(std::uint32_t)) {
        for (int col = 0; col < width; ++col)
            for (int row = y0; row < y1; ++row)
                if (pred(px[static_cast<std::size_t>(row * width + col)])) return col;
        return -1;
    };
    ASSERT_TRUE(wait_until(
        [&] {
            px = host.pixels();
            return px.size() == static_cast<std::size_t>(width * height) && first_column(112, 140, is_red) >= 0;
        },
        10s));
    struct row {
        const char* label;
        int y0, y1;  // rows only this label reaches
        bool (*colour)(std::uint32_t);
        int left;
    };
    for (const row r : {row{"0", 2, 18, is_white, 40}, row{"5", 82, 96, is_white, 50}, row{"4", 112, 140, is_red, 20}}) {
        const int first = first_column(r.y0, r.y1, r.colour);
        EXPECT_GE(first, r.left) << "label " << r.label;
        EXPECT_LT(first, r.left + 4) << "label " << r.label;
    }
}

TEST(Preview, CloseRequestTakesTheBoxOutOfTheHostAliveAndEndsTheProgram) {
    xvfb x;
    Display* d = x.display();
    host_window host(d);
    preview_run run(x, host.switch_text());
    const Window box = host.wait_for_box();
    ASSERT_NE(box, 0u) << run.program.output();
    const Window form = find_window_titled(d, title, false);
    ASSERT_NE(form, 0u);
    XSync(d, False);
    while (XPending(d)) {
        XEvent ignored;
        XNextEvent(d, &ignored);
    }

    send_close_request(d, box);
    // What the host sees about the box: it is unmapped and moved under the hidden form, never destroyed.
    std::optional<XEvent> moved;
    bool destroyed_first = false;
    wait_until(
        [&] {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == DestroyNotify && e.xdestroywindow.window == box) destroyed_first = true;
                if (e.type == ReparentNotify && e.xreparent.window == box) moved = e;
            }
            return moved.has_value() || destroyed_first;
        },
        3s);
    ASSERT_TRUE(moved.has_value()) << run.program.output();
    EXPECT_FALSE(destroyed_first);
    EXPECT_EQ(moved->xreparent.parent, form);
    EXPECT_TRUE(children_of(d, host.w).empty());

    EXPECT_EQ(run.program.wait(10s), std::optional<int>(0)) << run.program.output();
    EXPECT_FALSE(window_exists(d, box));
    EXPECT_EQ(find_window_titled(d, title), 0u);
    EXPECT_TRUE(window_exists(d, host.w));
}

TEST(Preview, HostDestroyingItsWindowEndsTheProgram) {
    xvfb x;
    Display* d = x.display();
    host_window host(d);
    preview_run run(x, host.switch_text());
    ASSERT_NE(host.wait_for_box(), 0u) << run.program.output();
    XDestroyWindow(d, host.w);
    XSync(d, False);
    EXPECT_EQ(run.program.wait(10s), std::optional<int>(0)) << run.program.output();
    EXPECT_EQ(find_window_titled(d, title), 0u);
}

TEST(Preview, WithoutAUsableHostNothingShowsAndTheProgramEnds) {
    xvfb x;
    Display* d = x.display();
    for (const char* args : {"/P", "/p 12345", "/p:4000"}) {
        preview_run run(x, args);
        bool form_seen = false, anything_viewable = false;
        wait_until(
            [&] {
                for (Window w : children_of(d, DefaultRootWindow(d)))
                    if (is_viewable(d, w)) anything_viewable = true;
                if (find_window_titled(d, title, false)) form_seen = true;
                return !run.program.running();
            },
            10s, 2ms);
        EXPECT_EQ(run.program.wait(0ms), std::optional<int>(0)) << args << run.program.output();
        EXPECT_TRUE(form_seen) << args;
        EXPECT_FALSE(anything_viewable) << args;
    }
}

// ---- in process --------------------------------------------------------------------------------

namespace {

class PreviewInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        x = std::make_unique<xvfb>();
        catch_program_end();
    }
    void TearDown() override { end_layer(); }
    // Loads the preview form for this host as "/P" does, at 15 twips a pixel.
    static FrmÖnizleme& load_preview(Window host) {
        EkranKoruYordam::twips_per_pixel_x = 15;
        EkranKoruYordam::twips_per_pixel_y = 15;
        EkranKoruYordam::host_window = static_cast<std::int32_t>(host);
        FrmÖnizleme& f = frm_onizleme();
        f.load();
        return f;
    }
    private_xdg_home home;
    std::unique_ptr<xvfb> x;
};

}  // namespace

TEST_F(PreviewInProcess, PreviewProcedureHandsTheBoxBackAndUnhooksOnce) {
    namespace ek = EkranKoruYordam;
    Display* d = x->display();
    host_window host(d);
    FrmÖnizleme& f = load_preview(host.w);
    plat::hwnd box = f.Picture1.window();
    EXPECT_EQ(ek::preview_active, -1);
    EXPECT_EQ(ek::client_rect.right, host_width);
    EXPECT_EQ(ek::client_rect.bottom, host_height);
    EXPECT_EQ(plat::get_window_proc(box), &ek::preview_window_proc);
    EXPECT_EQ(ek::saved_preview_proc, &plat::picture_box::own_window_proc);
    EXPECT_DOUBLE_EQ(f.Picture1.width(), host_width * 15.0);
    XSync(d, False);
    EXPECT_EQ(parent_of(d, box), host.w);

    // Twice: the second close finds the box at home already.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(plat::send_message(box, plat::WM_CLOSE, 0, 0), 0);
        XSync(d, False);
        EXPECT_EQ(parent_of(d, box), f.window());
        EXPECT_EQ(ek::preview_active, 0);
        EXPECT_TRUE(f.loaded());
        EXPECT_EQ(plat::get_window_proc(box), &ek::preview_window_proc);
    }

    ek::preview_unhook(box);
    EXPECT_EQ(plat::get_window_proc(box), &plat::picture_box::own_window_proc);
    EXPECT_EQ(ek::saved_preview_proc, nullptr);
    // With nothing saved the procedure answers 0 and does nothing, and unhooking again changes nothing.
    plat::set_parent(box, host.w);
    EXPECT_EQ(ek::preview_window_proc(box, plat::WM_CLOSE, 0, 0), 0);
    XSync(d, False);
    EXPECT_EQ(parent_of(d, box), host.w);
    ek::preview_unhook(box);
    EXPECT_EQ(plat::get_window_proc(box), &plat::picture_box::own_window_proc);

    // The next tick sees the preview over and unloads the form.
    EXPECT_TRUE(pump_until([&] { return !f.loaded(); }, 3s));
    EXPECT_EQ(ek::saved_preview_proc, nullptr);
}

// The host goes away with the box still hooked: the Unload that follows unhooks it and forgets
// the saved procedure, with nobody unhooking by hand first.
TEST_F(PreviewInProcess, UnloadUnhooksTheBox) {
    namespace ek = EkranKoruYordam;
    Display* d = x->display();
    host_window host(d);
    FrmÖnizleme& f = load_preview(host.w);
    const plat::hwnd box = f.Picture1.window();
    ASSERT_EQ(plat::get_window_proc(box), &ek::preview_window_proc);
    ASSERT_NE(ek::saved_preview_proc, nullptr);
    XDestroyWindow(d, host.w);
    XSync(d, False);
    EXPECT_TRUE(pump_until([&] { return !f.loaded(); }, 10s));
    EXPECT_EQ(ek::saved_preview_proc, nullptr);
}

// Labels draw UTF-8 text with the glyphs of Turkish letters: the cedilla hangs below the C, the
// dots stand above the O, the dotless i has no dot.
TEST_F(PreviewInProcess, LabelsDrawTurkishLetters) {
    plat::form f("Harfler");
    f.border = plat::border_style::none;
    f.move(0, 0, 400 * 15, 60 * 15);
    plat::picture_box box(f, "Picture1");
    box.border = plat::border_style::none;
    box.back_color = 0x00000000;
    box.move(0, 0, 400 * 15, 60 * 15);
    const char* letters[] = {"C", "Ç", "O", "Ö", "i", "ı"};
    for (int i = 0; i < 6; ++i) {
        plat::label& l = box.add_label();
        l.caption = letters[i];
        l.font_name = "Times New Roman";
        l.font_size = 24;
        l.font_charset = 162;
        l.fore_color = 0x00FFFFFF;
        l.left = (10 + 60 * i) * 15;
        l.top = 10 * 15;
    }
    f.show();
    Display* d = x->display();
    // Ink rows (top, bottom) of each letter's column.
    struct ink {
        int top = -1, bottom = -1;
    };
    auto measure = [&](int i) {
        ink k;
        const auto px = screen_pixels(d, 10 + 60 * i, 0, 50, 60);
        for (int row = 0; row < 60; ++row)
            for (int col = 0; col < 50; ++col)
                if ((px[static_cast<std::size_t>(row * 50 + col)] & 0xFF) > 0x80) {
                    if (k.top < 0) k.top = row;
                    k.bottom = row;
                }
        return k;
    };
    ASSERT_TRUE(pump_until([&] { return measure(5).top >= 0; }, 5s));
    const ink c = measure(0), c_cedilla = measure(1), o = measure(2), o_dots = measure(3), i_dot = measure(4),
              i_dotless = measure(5);
    EXPECT_GT(c_cedilla.bottom, c.bottom + 2);
    EXPECT_EQ(c_cedilla.top, c.top);
    EXPECT_LT(o_dots.top, o.top - 2);
    EXPECT_EQ(o_dots.bottom, o.bottom);
    EXPECT_GT(i_dotless.top, i_dot.top + 2);
    EXPECT_EQ(i_dotless.bottom, i_dot.bottom);
    EXPECT_GT(box.labels[1]->width, 0);
    f.unload();
}
