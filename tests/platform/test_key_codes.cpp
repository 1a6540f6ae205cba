// Key codes from a real keyboard: every key raises KeyDown and KeyUp with the code of its place,
// the same under the us, tr and ru layouts, the keypad following the Num Lock state of the event.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/forms.h"
#include "support/in_process.h"
#include "support/keyboard.h"
#include "support/x_test_env.h"

using namespace testenv;

namespace {

struct seen {
    std::uint32_t message;
    std::int16_t code;
    std::int16_t shift;
};

class KeyCodes : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        catch_program_end();
        ASSERT_TRUE(x.set_layout(GetParam()));
    }
    void TearDown() override { plat::close_display(); }

    private_xdg_home home;
    xvfb x;
};

}  // namespace

TEST_P(KeyCodes, EveryKeyGivesTheCodeOfItsPlaceWhateverTheLayout) {
    plat::form f("Tuşlar");
    f.border = plat::border_style::none;
    f.state = plat::window_state::maximized;
    plat::picture_box box(f, "Picture1");
    box.move(0, 0, 1024 * 15, 768 * 15);
    std::vector<seen> events;
    box.on_key_down = [&](std::int16_t& code, std::int16_t shift) {
        events.push_back({plat::WM_KEYDOWN, code, shift});
    };
    box.on_key_up = [&](std::int16_t& code, std::int16_t shift) { events.push_back({plat::WM_KEYUP, code, shift}); };
    f.show();
    Display* d = x.display();
    ASSERT_TRUE(wait_until([&] { return is_viewable(d, box.window()); }, 5s));
    XSetInputFocus(d, box.window(), RevertToParent, CurrentTime);

    struct row {
        const char* place;
        bool num_lock;
        const char* held;  // a modifier held with the key, or ""
        std::int16_t code;
    };
    const row rows[] = {
        // Punctuation by place: the codes of the US keys at those places.
        {"TLDE", false, "", 0xC0}, {"AE11", false, "", 0xBD}, {"AE12", false, "", 0xBB},
        {"AD11", false, "", 0xDB}, {"AD12", false, "", 0xDD}, {"BKSL", false, "", 0xDC},
        {"AC10", false, "", 0xBA}, {"AC11", false, "", 0xDE}, {"AB08", false, "", 0xBC},
        {"AB09", false, "", 0xBE}, {"AB10", false, "", 0xBF}, {"LSGT", false, "", 0xE2},
        // Letters and digits by place too: Q is Й on ru, I is ı on tr.
        {"AD01", false, "", 'Q'}, {"AD08", false, "", 'I'}, {"AC01", false, "", 'A'}, {"AE01", false, "", '1'},
        {"AE10", false, "", '0'}, {"SPCE", false, "", 32},
        // Locks, Pause, Print Screen, the Windows keys and Menu.
        {"CAPS", false, "", 20}, {"NMLK", false, "", 144}, {"NMLK", true, "", 144}, {"SCLK", false, "", 145},
        {"PAUS", false, "", 19}, {"PAUS", false, "ctrl", 3}, {"PRSC", false, "", 44}, {"LWIN", false, "", 91},
        {"RWIN", false, "", 92}, {"COMP", false, "", 93},
        // A media key by what it does; a key with no code of its own still raises its events.
        {"MUTE", false, "", 0xAD}, {"HKTG", false, "", 0xFF},
        // Modifiers, function keys.
        {"LFSH", false, "", 16}, {"RCTL", false, "", 17}, {"LALT", false, "", 18}, {"RALT", false, "", 18},
        {"FK01", false, "", 112}, {"FK10", false, "", 121}, {"FK12", false, "", 123}, {"FK13", false, "", 124},
        {"FK24", false, "", 135}, {"RTRN", false, "", 13}, {"BKSP", false, "", 8}, {"TAB", false, "", 9},
        // The keypad's operators whatever Num Lock says; its digits by Num Lock, Shift reversing it.
        {"KPDV", false, "", 111}, {"KPMU", true, "", 106}, {"KPSU", false, "", 109}, {"KPAD", true, "", 107},
        {"KPEN", false, "", 13},  {"KP7", true, "", 103},  {"KP7", false, "", 36},  {"KP8", true, "", 104},
        {"KP8", false, "", 38},   {"KP9", true, "", 105},  {"KP9", false, "", 33},  {"KP5", true, "", 101},
        {"KP5", false, "", 12},   {"KP0", true, "", 96},   {"KP0", false, "", 45},  {"KP1", true, "", 97},
        {"KP1", false, "", 35},   {"KPDL", true, "", 110}, {"KPDL", false, "", 46}, {"KP9", true, "shift", 33},
        {"KP2", false, "shift", 40},
    };
    // A key typed after each one, not in the table: G, by its place.
    const int sentinel = keycode_of_place(d, "AC05");
    ASSERT_NE(sentinel, 0);
    constexpr std::int16_t sentinel_code = 'G';
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(GetParam()) + " " + r.place + (r.num_lock ? " with Num Lock" : "") + " " + r.held);
        const int keycode = keycode_of_place(d, r.place);
        ASSERT_NE(keycode, 0);
        lock_num_lock(d, r.num_lock);
        ASSERT_EQ(num_lock_is_on(d), r.num_lock);
        events.clear();
        const std::string key = std::string(*r.held ? std::string(r.held) + "+" : "") + std::to_string(keycode);
        ASSERT_EQ(xdotool("key " + key), 0);
        // The key's press, and a release for every press (a held modifier's included).
        auto count = [&](std::uint32_t message) {
            std::size_t n = 0;
            for (const seen& s : events) n += s.message == message;
            return n;
        };
        const std::size_t presses = *r.held ? 2 : 1;
        ASSERT_TRUE(pump_until([&] { return count(plat::WM_KEYUP) == presses; }, 5s));
        // The server delivers in order: once the sentinel's release is in, every event of the
        // key before it is in too, a repeated one included.
        ASSERT_EQ(xdotool("key " + std::to_string(sentinel)), 0);
        ASSERT_TRUE(pump_until([&] { return !events.empty() && events.back().message == plat::WM_KEYUP &&
                                            events.back().code == sentinel_code; },
                               5s));
        const auto sentinel_first = std::find_if(events.begin(), events.end(),
                                                 [](const seen& s) { return s.code == sentinel_code; });
        ASSERT_EQ(sentinel_first, events.end() - 2) << "the sentinel gives one press and one release";
        events.erase(sentinel_first, events.end());
        ASSERT_EQ(count(plat::WM_KEYDOWN), presses) << "no key goes unreported, none is reported twice";
        ASSERT_EQ(count(plat::WM_KEYUP), presses);
        EXPECT_EQ(events[presses - 1].message, plat::WM_KEYDOWN);
        EXPECT_EQ(events[presses - 1].code, r.code);
        if (!*r.held) EXPECT_EQ(events[1].code, r.code) << "the release gives the code of the press";
        if (std::string(r.held) == "ctrl") EXPECT_EQ(events[1].shift & plat::CTRL_MASK, plat::CTRL_MASK);
    }
    lock_num_lock(d, false);
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyCodes, ::testing::Values("us", "tr", "ru"));

namespace {

// The code a key press at `place` gives, with Num Lock locked, on a new form of the layer.
std::int16_t code_with_num_lock(Display* d, const char* place) {
    plat::form f("Tuşlar");
    f.border = plat::border_style::none;
    f.state = plat::window_state::maximized;
    plat::picture_box box(f, "Picture1");
    box.move(0, 0, 1024 * 15, 768 * 15);
    std::int16_t code = 0;
    box.on_key_down = [&](std::int16_t& c, std::int16_t) { code = c; };
    f.show();
    if (!wait_until([&] { return is_viewable(d, box.window()); }, 5s)) return -1;
    XSetInputFocus(d, box.window(), RevertToParent, CurrentTime);
    lock_num_lock(d, true);
    if (xdotool("key " + std::to_string(keycode_of_place(d, place))) != 0) return -1;
    pump_until([&] { return code != 0; }, 5s);
    lock_num_lock(d, false);
    return code;
}

}  // namespace

// The key places and the Num Lock modifier are read from the server of the open display, not
// kept from one the layer was connected to before.
TEST(KeyPlaces, ComeFromTheServerOfTheOpenDisplay) {
    catch_program_end();
    private_xdg_home home;
    constexpr std::int16_t numpad1 = 97;
    {
        xvfb first;
        EXPECT_EQ(code_with_num_lock(first.display(), "KP1"), numpad1);
        end_layer();
    }
    xvfb second;
    Display* d = second.display();
    // Num Lock on another modifier than the first server's.
    const KeyCode num_lock = static_cast<KeyCode>(keycode_of_place(d, "NMLK"));
    XModifierKeymap* map = XGetModifierMapping(d);
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[m * map->max_keypermod + k] == num_lock) map->modifiermap[m * map->max_keypermod + k] = 0;
    map = XInsertModifiermapEntry(map, num_lock, Mod3MapIndex);
    ASSERT_EQ(XSetModifierMapping(d, map), MappingSuccess);
    XFreeModifiermap(map);
    XSync(d, False);
    EXPECT_EQ(code_with_num_lock(d, "KP1"), numpad1);
    end_layer();
}
