// A shown form's window-manager states: topmost and the task list add and remove their own
// states and leave the others, whether a window manager keeps the property or the layer does.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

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

    // WM_STATE's state as the window manager wrote it; WithdrawnState when there is none.
    long wm_state(plat::hwnd w) {
        const Atom property = XInternAtom(x.display(), "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long state = WithdrawnState;
        if (XGetWindowProperty(x.display(), w, property, 0, 1, False, property, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32 && count == 1)
            state = reinterpret_cast<const long*>(data)[0];
        if (data) XFree(data);
        return state;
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

// An iconified window is not mapped but still the window manager's: the task list's states asked
// for meanwhile hold once it is restored.
TEST_P(WindowState, TaskListStatesAskedForWhileIconifiedHoldOnceRestored) {
    if (GetParam() == wm::none) GTEST_SKIP() << "nobody iconifies a window without a window manager";
    state_form f;
    f.show();
    const plat::hwnd w = f.window();
    ASSERT_TRUE(pump_until([&] { return is_viewable(x.display(), w) && wm_state(w) == NormalState; }, 10s));
    // NOTE: icewm 3.3.1 and xfwm4 4.18 now and then pass over a request to iconify a window they
    // have just taken on (this test): it is asked again until it takes.
    const auto iconic = [&] { return wm_state(w) == IconicState && !is_viewable(x.display(), w); };
    for (int asked = 0; asked < 5 && !iconic(); ++asked) {
        XIconifyWindow(x.display(), w, DefaultScreen(x.display()));
        XFlush(x.display());
        pump_until(iconic, 2s);
    }
    ASSERT_TRUE(iconic());

    plat::set_task_visible(false);
    ASSERT_TRUE(states_become(w, {"_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR"}));
    XMapWindow(x.display(), w);
    XFlush(x.display());
    ASSERT_TRUE(pump_until([&] { return is_viewable(x.display(), w); }, 10s));
    EXPECT_TRUE(states_become(w, {"_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR"}));
    plat::set_task_visible(true);
    EXPECT_TRUE(states_become(w, {}));
    f.unload();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WindowState, ::testing::Values(wm::none, wm::openbox, wm::twm, wm::icewm, wm::xfwm4),
                         [](const auto& info) { return std::string(info.param == wm::none ? "bare" : wm_name(info.param)); });
