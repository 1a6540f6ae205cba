// A real viewer inside the test process: its own Xvfb, private XDG folders, Form1 shown and
// painted, and the end of the program caught as an exception. Each test runs in a process of its
// own, so the one Form1 of the process is fresh.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "support/in_process.h"
#include "support/x_test_env.h"
#include "viewer/form1.h"

namespace testenv {

class viewer_fixture : public ::testing::Test {
protected:
    // Override to change the screen or add a window manager before the viewer starts.
    virtual xvfb::options screen() const { return {}; }

    void SetUp() override;
    void TearDown() override;

    // Shows Form1 as "/S" does and waits for its first frames.
    Form1& start_viewer();
    // The same with the tour timer stopped, so only what the test does moves the view.
    Form1& start_still_viewer();

    // What the screen shows now at (x, y), as 0xRRGGBB, once OpenGL has finished drawing.
    std::uint32_t screen_pixel_now(int px, int py) const;

    // X errors outside the layer's traps that the test means to cause; the end checks the count.
    int declared_x_errors = 0;

    std::unique_ptr<private_xdg_home> home;
    std::unique_ptr<xvfb> x;
};

// The vertical field of view of the current projection, in degrees: what the viewer really set up,
// not what its fields say.
double projected_fov();

}  // namespace testenv
