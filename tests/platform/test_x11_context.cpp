// The layer's error traps: an X error belongs to the innermost trap that was open when its request
// went out, however late the server's answer is read; errors of requests made before every trap
// are counted as the layer's own faults.
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/x11_context.h"
#include "support/in_process.h"
#include "support/x_test_env.h"

using namespace testenv;
using plat::x11::dpy;
using plat::x11::error_trap;

namespace {

// A request that fails with BadWindow: no client made this window.
void failing_request() { XMapWindow(dpy(), 0x3fffff); }

}  // namespace

TEST(ErrorTrap, AnErrorBelongsToTheTrapOpenWhenItsRequestWentOut) {
    xvfb x;
    const int before = plat::untrapped_x_errors();
    {
        error_trap trap;
        failing_request();
        EXPECT_TRUE(trap.failed());
    }
    EXPECT_EQ(plat::untrapped_x_errors(), before);

    failing_request();  // not read yet when the next trap opens
    {
        error_trap trap;
        EXPECT_FALSE(trap.failed());
    }
    EXPECT_EQ(plat::untrapped_x_errors(), before + 1);

    {
        error_trap outer;
        failing_request();
        {
            error_trap inner;
            EXPECT_FALSE(inner.failed()) << "the outer trap's error leaked in";
            failing_request();
            EXPECT_TRUE(inner.failed());
        }
        EXPECT_TRUE(outer.failed());
    }
    {
        error_trap outer;
        {
            error_trap inner;
            failing_request();
        }
        EXPECT_FALSE(outer.failed()) << "the inner trap's error leaked out";
    }
    EXPECT_EQ(plat::untrapped_x_errors(), before + 1);
    end_layer(1);  // the one made before a trap opened
}
