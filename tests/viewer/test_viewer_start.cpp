// What the viewer's start reads on a desktop: its own temporary picture file, but neither the X
// locale database nor the cursor library and its themes, which nothing on the way to the first
// frame needs. The real program runs with a preloaded library that logs every path it opens.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/apitrace.h"
#include "support/x_test_env.h"

using namespace testenv;

namespace {

constexpr const char* title = "Quenmira Ekran Koruyucusu";

std::vector<std::string> lines_of(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool mentions(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ViewerStart, ReadsNoLocaleDatabaseAndLoadsNoCursorLibrary) {
    xvfb x;
    // A desktop's resources, as xrdb leaves them: Xlib's resource manager would read the locale
    // database to parse them.
    const std::string resources = "Xft.dpi:\t96\n*customization:\t-color\n";
    XChangeProperty(x.display(), DefaultRootWindow(x.display()), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
    XSync(x.display(), False);

    temp_dir home;
    const auto log = home.path() / "opened.txt";
    std::vector<std::string> env = x.child_env(home);
    env.push_back(std::string("LD_PRELOAD=") + OPEN_LOG_LIB);
    env.push_back("QUENMIRA_OPEN_LOG=" + log.string());
    env.push_back(asan_options_allowing_preload());
    process program({exe(), "/S"}, env);
    const Window window = wait_for_viewable_window(x.display(), title, 15s);
    ASSERT_NE(window, 0u) << program.output();
    xdotool("mousemove 600 500");
    ASSERT_TRUE(wait_until([&] { return cursor_is_blank(x.display()); }, 5s));

    const auto opened = lines_of(log);
    EXPECT_TRUE(mentions(opened, "tavrelin.com")) << "the log missed the program's own file";
    EXPECT_FALSE(mentions(opened, "/X11/locale/"));
    EXPECT_FALSE(mentions(opened, "/icons/"));
    const auto maps = lines_of("/proc/" + std::to_string(program.pid()) + "/maps");
    ASSERT_FALSE(maps.empty());
    EXPECT_FALSE(mentions(maps, "libXcursor"));
    EXPECT_TRUE(program.running());
}
