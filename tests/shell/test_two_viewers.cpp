// Two viewers started at the same moment, as a host that fires twice would: the one that finds
// the other's window ends as the title guard says, and the one that stays shows the panorama. The
// temporary picture is never taken from under either.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/x_test_env.h"

using namespace testenv;
namespace fs = std::filesystem;

namespace {

constexpr const char* title = "Quenmira Ekran Koruyucusu";

}  // namespace

// Each reparenting manager sets WM_STATE and reparents in an order and at a pace of its own, which
// the start lock must not depend on. Fewer rounds under the rarer managers keep the run short.
struct manager_rounds {
    wm manager;
    int rounds;
};

void PrintTo(const manager_rounds& m, std::ostream* os) { *os << wm_name(m.manager) << ", " << m.rounds << " rounds"; }

class TwoViewers : public ::testing::TestWithParam<manager_rounds> {};

TEST_P(TwoViewers, StartedTogetherNeverHarmEachOther) {
    for (int round = 1; round <= GetParam().rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        xvfb x({.window_manager = GetParam().manager});
        temp_dir home;
        process first({exe(), "/S"}, x.child_env(home));
        process second({exe(), "/S"}, x.child_env(home));
        Display* d = x.display();

        const Window viewer = wait_for_viewable_window(d, title, 15s);
        ASSERT_NE(viewer, 0u) << first.output() << second.output();
        // One of them ends at once, having found the other's window.
        ASSERT_TRUE(wait_until([&] { return !first.running() || !second.running(); }, 15s))
            << "two viewers run side by side";
        process& ended = first.running() ? second : first;
        process& stayed = first.running() ? first : second;
        EXPECT_EQ(ended.wait(1s), std::optional<int>(0)) << ended.output();
        EXPECT_EQ(windows_titled(d, title).size(), 1u);

        // The panorama, not a white sphere: below-left of the start notice, something is drawn.
        EXPECT_FALSE(steady_screen_pixels(d, 40, 520, 300, 200).empty()) << "the screen stayed white";
        ASSERT_TRUE(wait_until([&] { return focus_in_child_of(d, viewer); }, 10s));
        xdotool("key F10");
        EXPECT_EQ(stayed.wait(15s), std::optional<int>(0)) << stayed.output();
        EXPECT_FALSE(fs::exists(fs::symlink_status(home.path() / "data" / "quenmira" / "drive_c" / "brimsel")))
            << "a temporary picture was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, TwoViewers,
                         ::testing::Values(manager_rounds{wm::none, 5}, manager_rounds{wm::openbox, 5},
                                           manager_rounds{wm::twm, 3}, manager_rounds{wm::icewm, 3},
                                           manager_rounds{wm::xfwm4, 3}),
                         [](const auto& info) { return std::string(wm_name(info.param.manager)); });
