// A shown form's window-manager states: topmost and the task list add and remove their own
// states and leave the others, whether a window manager keeps the property or the layer does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/basic.h"
#include "platform/forms.h"
#include "platform/windows.h"
#include "support/in_process.h"
#include "support/x_test_env.h"

using namespace testenv;

namespace {

class state_form : public plat::form {
public:
    state_form() : plat::form("Window state test") {
        move(0, 0, 3000, 3000);
        border = plat::border_style::fixed_single;
    }
};

class WindowState : public ::testing::TestWithParam<wm> {
protected:
    WindowState() : x({.window_manager = GetParam()}) {}
    void SetUp() override { catch_program_end(); }
    void TearDown() override { end_layer(); }

    // The states the layer sets here; window managers add others of their own (focused).
    std::vector<std::string> states(plat::hwnd w) {
        auto list = atom_list_property(x.display(), w, "_NET_WM_STATE");
        std::erase_if(list, [](const std::string& s) {
            return s != "_NET_WM_STATE_ABOVE" && s != "_NET_WM_STATE_SKIP_PAGER" && s != "_NET_WM_STATE_SKIP_TASKBAR";
        });
        std::sort(list.begin(), list.end());
        return list;
    }
    // The states once the window manager (or the layer) has written them.
    bool states_become(plat::hwnd w, std::vector<std::string> wanted) {
        std::sort(wanted.begin(), wanted.end());
        return pump_until([&] { return states(w) == wanted; }, 5s);
    }

    xvfb x;
};

}  // namespace

TEST_P(WindowState, TopmostAndTheTaskListChangeOnlyTheirOwnStates) {
    state_form f;
    f.show();
    const plat::hwnd w = f.window();
    ASSERT_TRUE(pump_until([&] { return is_viewable(x.display(), w); }, 10s));
    ASSERT_TRUE(states_become(w, {}));

    plat::set_window_pos(w, plat::HWND_TOPMOST, 0, 0, 0, 0, plat::SWP_NOMOVE | plat::SWP_NOSIZE);
    EXPECT_TRUE(states_become(w, {"_NET_WM_STATE_ABOVE"}));
    plat::set_task_visible(false);
    EXPECT_TRUE(states_become(w, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR"}));
    plat::set_task_visible(false);  // asked twice, held once
    plat::set_window_pos(w, plat::HWND_TOPMOST, 0, 0, 0, 0, plat::SWP_NOMOVE | plat::SWP_NOSIZE);
    EXPECT_TRUE(states_become(w, {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR"}));
    plat::set_task_visible(true);
    EXPECT_TRUE(states_become(w, {"_NET_WM_STATE_ABOVE"}));
    f.unload();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WindowState, ::testing::Values(wm::none, wm::openbox, wm::twm, wm::icewm, wm::xfwm4),
                         [](const auto& info) { return std::string(info.param == wm::none ? "bare" : wm_name(info.param)); });
