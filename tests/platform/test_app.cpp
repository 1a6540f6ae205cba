// The screen's twips per pixel: 1440 over the Xft.dpi resource of the display, else 15.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <optional>
#include <string>

#include "platform/app.h"
#include "support/x_test_env.h"

using namespace testenv;

TEST(TwipsPerPixel, ComeFromTheDisplaysXftDpi) {
    const struct {
        std::optional<std::string> resources;  // the root's RESOURCE_MANAGER, none when empty
        float twips;
    } cases[] = {
        {std::nullopt, 15.0f},
        {"Xft.dpi:\t96\n", 15.0f},
        {"Xft.dpi: 120\n", 12.0f},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 10.0f},
        {"*dpi: 192\n", 7.5f},            // a loose binding matches too
        {"Xterm.dpi: 120\n", 15.0f},      // another program's
        {"Xft.dpi: 10\n", 15.0f},         // no real screen
        {"Xft.dpi: many\n", 15.0f},
    };
    xvfb x;
    temp_dir home;  // no ~/.Xdefaults of the user's
    scoped_env no_home("HOME", home.path().string());
    scoped_env no_environment("XENVIRONMENT", std::nullopt);
    Display* d = x.display();
    for (const auto& c : cases) {
        if (c.resources)
            XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(c.resources->data()),
                            static_cast<int>(c.resources->size()));
        else
            XDeleteProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER);
        XSync(d, False);
        const std::string name = c.resources.value_or("(none)");
        EXPECT_FLOAT_EQ(plat::twips_per_pixel_x(), c.twips) << name;
        EXPECT_FLOAT_EQ(plat::twips_per_pixel_y(), c.twips) << name;
        plat::close_display();  // the next case's connection reads the resources anew
    }
}
