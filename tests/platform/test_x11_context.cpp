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

// A screen with a colour map: a colour's cell is the one the open display's server gave, never a
// cell kept from a server the layer was connected to before.
TEST(ColourCells, ComeFromTheServerOfTheOpenDisplay) {
    const std::uint32_t colour = 0x00336699;  // &H00BBGGRR
    const auto shows_colour = [&](Display* d, unsigned long pixel) {
        XColor cell{};
        cell.pixel = pixel;
        XQueryColor(d, DefaultColormap(d, DefaultScreen(d)), &cell);
        return cell.red >> 8 == 0x99 && cell.green >> 8 == 0x66 && cell.blue >> 8 == 0x33;
    };
    unsigned long first_pixel = 0;
    {
        xvfb first({.depth = 8});
        Display* d = first.display();
        // Cells taken by another client first put ours further along the map than on the next server.
        for (unsigned short level : {0x1000, 0x2000, 0x3000}) {
            XColor other{};
            other.red = other.green = level;
            ASSERT_TRUE(XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &other));
        }
        XSync(d, False);
        first_pixel = plat::x11::pixel_of(colour);
        EXPECT_TRUE(shows_colour(d, first_pixel));
        end_layer();
    }
    xvfb second({.depth = 8});
    const unsigned long pixel = plat::x11::pixel_of(colour);
    EXPECT_TRUE(shows_colour(second.display(), pixel)) << "pixel " << pixel << ", first server's " << first_pixel;
    end_layer();
}
