// The panorama texture: what ends up bound in OpenGL, what the trip through the temporary BMP
// file leaves on drive C:, and which picture and notice each largest texture size picks.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "assets/carried.h"
#include "platform/gl.h"
#include "platform/picture.h"
#include "platform/windows.h"
#include "support/folder_snapshot.h"
#include "support/apitrace.h"
#include "support/viewer_fixture.h"

using namespace testenv;
namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

GLint texture_level_value(GLenum what) {
    GLint v = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
    return v;
}

// The pixels of a carried picture as B, G, R rows from the bottom up: the layout the texture
// gets from the BMP file.
std::vector<std::uint8_t> bgr_bottom_up(std::span<const std::uint8_t> jpeg) {
    const plat::picture pic(jpeg);
    const auto bgrx = plat::decode_bgrx_top_down(pic);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(pic.width()) * pic.height() * 3);
    for (int row = 0; row < pic.height(); ++row)
        for (int col = 0; col < pic.width(); ++col)
            for (int k = 0; k < 3; ++k)
                out[(static_cast<std::size_t>(row) * pic.width() + col) * 3 + k] =
                    bgrx[(static_cast<std::size_t>(pic.height() - 1 - row) * pic.width() + col) * 4 + k];
    return out;
}

}  // namespace

class Texture : public viewer_fixture {
protected:
    // Drive C: of this test, as the program finds it through XDG_DATA_HOME.
    fs::path drive_c() const { return home->path() / "data" / "quenmira" / "drive_c"; }
    fs::path brimsel() const { return drive_c() / "brimsel"; }
    fs::path temp_file() const { return brimsel() / "tavrelin.com"; }

    // The bound texture holds the 2048 panorama, bottom row first.
    void expect_the_big_panorama() {
        ASSERT_EQ(texture_level_value(GL_TEXTURE_WIDTH), 2048);
        ASSERT_EQ(texture_level_value(GL_TEXTURE_HEIGHT), 2048);
        std::vector<std::uint8_t> texels(2048u * 2048u * 3u);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_TRUE(texels == bgr_bottom_up(carried::foto_buyuk())) << "the texture is not the picture, upright";
    }

    // What the screen shows at (x, y) once the last frame has landed.
    std::uint32_t shown(int sx, int sy) {
        glFinish();
        plat::is_window(form1().Picture1.window());
        return screen_pixel(x->display(), sx, sy);
    }
};

TEST_F(Texture, OneLinearTextureOfTheBigPictureIsBound) {
    Form1& f = start_viewer();
    ASSERT_EQ(f.texture_ids.size(), 1u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(bound, 0);
    EXPECT_EQ(bound, f.texture_ids[0]);
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(f.texture_ids[0])));
    const GLint format = texture_level_value(GL_TEXTURE_INTERNAL_FORMAT);
    EXPECT_TRUE(format == GL_RGB || format == 3) << format;
    GLint min_filter = 0, mag_filter = 0, wrap_s = 0, wrap_t = 0, env_mode = 0, unpack = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env_mode);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(min_filter, GL_LINEAR);
    EXPECT_EQ(mag_filter, GL_LINEAR);
    // Everything else at OpenGL's defaults.
    EXPECT_EQ(wrap_s, GL_REPEAT);
    EXPECT_EQ(wrap_t, GL_REPEAT);
    EXPECT_EQ(env_mode, GL_MODULATE);
    EXPECT_EQ(unpack, 4);
    expect_the_big_panorama();
}

TEST_F(Texture, TemporaryFileAndFolderAreGoneAndDriveCIsPrivate) {
    start_viewer();
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp_file())));
    EXPECT_FALSE(fs::exists(fs::symlink_status(brimsel())));
    struct stat st {};
    ASSERT_EQ(::stat(drive_c().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(Texture, FolderHoldingAnotherFileKeepsItAndLosesOnlyTheTemporaryFile) {
    fs::create_directories(brimsel());
    write_file(brimsel() / "notes.txt", "someone else's");
    start_viewer();
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp_file())));
    EXPECT_TRUE(fs::is_directory(brimsel()));
    EXPECT_EQ(read_file(brimsel() / "notes.txt"), "someone else's");
    expect_the_big_panorama();
}

TEST_F(Texture, FileLeftFromAnEarlierRunIsReplaced) {
    fs::create_directories(brimsel());
    // A BMP header that promises a large picture over a few bytes.
    std::string stale(54, '\0');
    stale[0] = 'B';
    stale[1] = 'M';
    stale[18] = 0x10;  // biWidth 4096
    stale[22] = 0x10;  // biHeight 4096
    stale[28] = 24;    // biBitCount
    write_file(temp_file(), stale + "xyz");
    start_viewer();
    expect_the_big_panorama();
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp_file())));
    EXPECT_FALSE(fs::exists(fs::symlink_status(brimsel())));
}

TEST_F(Texture, LinkPlantedAsTheTemporaryFileIsNotFollowed) {
    const fs::path outside = home->path() / "outside.txt";
    write_file(outside, "precious");
    fs::create_directories(brimsel());
    fs::create_symlink(outside, temp_file());
    start_viewer();
    EXPECT_EQ(read_file(outside), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp_file())));
    expect_the_big_panorama();
}

// A plain file where the folder belongs: nothing can be written, the read-back finds no file,
// and the upload gets an empty image. The viewer goes on and draws a white sphere.
TEST_F(Texture, PictureThatCannotBeSavedLeavesAnEmptyTextureAndTheViewerGoesOn) {
    fs::create_directories(drive_c());
    write_file(brimsel(), "not a folder");
    Form1& f = start_viewer();
    ASSERT_EQ(f.texture_ids.size(), 1u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, f.texture_ids[0]);
    EXPECT_EQ(texture_level_value(GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(texture_level_value(GL_TEXTURE_HEIGHT), 0);
    EXPECT_EQ(read_file(brimsel()), "not a folder");
    EXPECT_TRUE(f.visible());
    // The notice is shown all the same (made visible again here: on a slow machine its five
    // seconds may be over before the start is).
    f.Foto_Orta_Mesaj.set_visible(false);
    f.LoadGLTextures();
    EXPECT_TRUE(f.Foto_Orta_Mesaj.visible());
    EXPECT_FALSE(f.Foto_Dusuk_Mesaj.visible());
    EXPECT_EQ(texture_level_value(GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(read_file(brimsel()), "not a folder");
    const auto swaps = plat::swap_count();
    f.list_redraw();
    EXPECT_EQ(plat::swap_count(), swaps + 1);
    EXPECT_EQ(shown(512, 600), 0xFFFFFFu);
    EXPECT_EQ(shown(100, 100), 0xFFFFFFu);
}

// ---- the largest texture size, out of process ---------------------------------------------------

namespace {

struct size_case {
    int largest;
    int texture;                  // side of the picture uploaded
    bool low_notice;              // Foto_Dusuk_Mesaj rather than Foto_Orta_Mesaj
};

std::vector<std::string> dump_calls(const fs::path& trace, const std::string& name) {
    std::vector<std::string> lines;
    for (auto& line : apitrace_dump(trace, "--grep='^" + name + "$'"))
        if (line.rfind(name + "(", 0) == 0) lines.push_back(std::move(line));
    return lines;
}

// How many pixels of the screen area differ from the picture by more than JPEG noise.
int differing_pixels(const std::vector<std::uint32_t>& screen, const std::vector<std::uint8_t>& bgrx) {
    int differing = 0;
    for (std::size_t i = 0; i < screen.size() && i * 4 + 2 < bgrx.size(); ++i)
        if (channel_distance(screen[i], bgrx_pixel(bgrx, i)) > 12) ++differing;
    return differing;
}

}  // namespace

class LargestTextureSize : public ::testing::TestWithParam<size_case> {};

TEST_P(LargestTextureSize, PicksThePictureAndTheNotice) {
    const size_case c = GetParam();
    xvfb x;
    temp_dir home;
    const fs::path trace = home.path() / "run.trace";
    std::vector<std::string> env = x.child_env(home);
    env.push_back(std::string("LD_PRELOAD=") + FAKE_MAX_TEXTURE_LIB);
    env.push_back("QUENMIRA_FAKE_MAX_TEXTURE=" + std::to_string(c.largest));
    env.push_back(asan_options_allowing_preload());  // ours and apitrace's wrapper
    process program({"apitrace", "trace", "--api", "gl", "-o", trace.string(), exe(), "/S"}, env);

    // The notice stands centred on the 1024 by 768 screen, 610 by 80 at (207, 344).
    const auto low = plat::decode_bgrx_top_down(plat::picture(carried::foto_dusuk_mesaj()));
    const auto middle = plat::decode_bgrx_top_down(plat::picture(carried::foto_orta_mesaj()));
    const auto& wanted = c.low_notice ? low : middle;
    const auto& other = c.low_notice ? middle : low;
    std::vector<std::uint32_t> area;
    const bool seen = wait_until(
        [&] {
            area = screen_pixels(x.display(), 207, 344, 610, 80);
            return differing_pixels(area, wanted) == 0 || differing_pixels(area, other) == 0;
        },
        15s, 50ms);
    EXPECT_TRUE(seen) << program.output();
    EXPECT_EQ(differing_pixels(area, wanted), 0);
    EXPECT_GT(differing_pixels(area, other), 500);

    // Let the start finish, then end the program so the tracer writes out its trace.
    const Window viewer = find_window_titled(x.display(), "Quenmira Ekran Koruyucusu", false);
    EXPECT_TRUE(wait_until([&] { return focus_in_child_of(x.display(), viewer); }, 10s));
    std::this_thread::sleep_for(200ms);
    end_traced_program(program);
    ASSERT_TRUE(program.wait(10s).has_value());

    const auto asked = dump_calls(trace, "glGetIntegerv");
    bool answered = false;
    for (const auto& line : asked)
        if (line == "glGetIntegerv(pname = GL_MAX_TEXTURE_SIZE, params = &" + std::to_string(c.largest) + ")")
            answered = true;
    EXPECT_TRUE(answered) << "the preloaded answer did not reach the program";
    const auto uploads = dump_calls(trace, "glTexImage2D");
    ASSERT_EQ(uploads.size(), 1u);
    const std::string side = std::to_string(c.texture);
    EXPECT_NE(uploads[0].find("internalformat = 3, width = " + side + ", height = " + side +
                              ", border = 0, format = GL_BGR, type = GL_UNSIGNED_BYTE"),
              std::string::npos)
        << uploads[0];
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargestTextureSize,
                         ::testing::Values(size_case{1024, 1024, true}, size_case{2048, 2048, false},
                                           size_case{4096, 2048, false}, size_case{8192, 2048, false},
                                           size_case{512, 2048, false}),
                         [](const ::testing::TestParamInfo<size_case>& p) { return "max" + std::to_string(p.param.largest); });

// ---- drive C: against planted links and a file cut short, out of process -----------------------

namespace {


struct planted_case {
    const char* name;
    // Plants something in drive C: (given as the path it must have) against a folder outside.
    void (*plant)(const fs::path& drive, const fs::path& outside);
    bool drive_refused;  // the program says on stderr that drive C: is not used
};

const planted_case planted_cases[] = {
    {"LinkAtTheTemporaryFolder",
     [](const fs::path& drive, const fs::path& outside) {
         fs::create_directories(drive);
         fs::create_symlink(outside, drive / "brimsel");
     },
     false},
    {"LinkAtTheTemporaryFile",
     [](const fs::path& drive, const fs::path& outside) {
         fs::create_directories(drive / "brimsel");
         fs::create_symlink(outside / "tavrelin.com", drive / "brimsel" / "tavrelin.com");
     },
     false},
    {"HardLinkAtTheTemporaryFile",
     [](const fs::path& drive, const fs::path& outside) {
         fs::create_directories(drive / "brimsel");
         fs::create_hard_link(outside / "tavrelin.com", drive / "brimsel" / "tavrelin.com");
     },
     false},
    {"LinkAtTheDrive",
     [](const fs::path& drive, const fs::path& outside) {
         fs::create_directories(drive.parent_path());
         fs::create_symlink(outside, drive);
     },
     true},
    {"DriveWritableByEveryone",
     [](const fs::path& drive, const fs::path&) {
         fs::create_directories(drive / "brimsel");
         fs::permissions(drive, static_cast<fs::perms>(0777));
     },
     true},
};

void PrintTo(const planted_case& c, std::ostream* os) { *os << c.name; }

}  // namespace

class PlantedOnTheDrive : public ::testing::TestWithParam<planted_case> {};

TEST_P(PlantedOnTheDrive, NothingOutsideIsTouchedAndF10StillEndsWithZero) {
    const planted_case& c = GetParam();
    xvfb x;
    temp_dir home;
    const fs::path drive = home.path() / "data" / "quenmira" / "drive_c";
    // Outside the drive: a folder that looks like the temporary one, with a file of that name.
    const fs::path outside = home.path() / "outside";
    fs::create_directories(outside / "brimsel");
    write_file(outside / "tavrelin.com", "precious");
    write_file(outside / "brimsel" / "tavrelin.com", "also precious");
    c.plant(drive, outside);
    const auto before = snapshot(outside);

    process program({exe(), "/S"}, x.child_env(home));
    const Window viewer = wait_for_viewable_window(x.display(), "Quenmira Ekran Koruyucusu", 15s);
    ASSERT_NE(viewer, 0u) << program.output();
    ASSERT_TRUE(wait_until([&] { return focus_in_child_of(x.display(), viewer); }, 10s));
    xdotool("key F10");
    EXPECT_EQ(program.wait(15s), std::optional<int>(0)) << program.output();

    EXPECT_EQ(snapshot(outside), before);
    const std::string said = program.output();
    EXPECT_EQ(said.find("drive C: is not used") != std::string::npos, c.drive_refused) << said;
    if (c.drive_refused) EXPECT_NE(said.find(drive.string()), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedOnTheDrive, ::testing::ValuesIn(planted_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The file is cut short between opening and reading (another program, a full disk): the pixels
// that went read as zeros, no signal ends the program, and it ends on F10 as always.
TEST(TextureFileCutShort, WhileItIsReadTheViewerGoesOn) {
    xvfb x;
    temp_dir home;
    std::vector<std::string> env = x.child_env(home);
    env.push_back(std::string("LD_PRELOAD=") + TRUNCATE_ON_READ_LIB);
    env.push_back("QUENMIRA_TRUNCATE_TO=" + std::to_string(54 + 6144 * 100));  // headers and 100 rows
    env.push_back(asan_options_allowing_preload());
    process program({exe(), "/S"}, env);
    const Window viewer = wait_for_viewable_window(x.display(), "Quenmira Ekran Koruyucusu", 15s);
    ASSERT_NE(viewer, 0u) << program.output();
    ASSERT_TRUE(wait_until([&] { return focus_in_child_of(x.display(), viewer); }, 10s)) << program.output();
    EXPECT_TRUE(program.running());
    xdotool("key F10");
    EXPECT_EQ(program.wait(15s), std::optional<int>(0)) << program.output();
    const fs::path brimsel = home.path() / "data" / "quenmira" / "drive_c" / "brimsel";
    EXPECT_FALSE(fs::exists(fs::symlink_status(brimsel)));
}
