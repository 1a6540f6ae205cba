// Copying the program into the system folder as a ".scr" file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "platform/files.h"
#include "support/x_test_env.h"
#include "viewer/form1.h"

using namespace testenv;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& bytes, fs::perms perms) {
    std::ofstream(p, std::ios::binary) << bytes;
    fs::permissions(p, perms);
}

fs::path system_folder(const temp_dir& home) { return home.path() / "data" / "quenmira" / "drive_c" / "WINDOWS" / "SYSTEM"; }

// Runs this test executable again, under another name, to copy itself: only the running program's
// own name and folder say what is copied.
int run_copy_as(const fs::path& program, const temp_dir& home) {
    const std::string command = "XDG_DATA_HOME='" + (home.path() / "data").string() + "' QUENMIRA_COPY_CHILD=1 '" +
                                program.string() + "' --gtest_filter=SystemCopyChild.* >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The child side: reports through its exit status whether the copy raised an error.
TEST(SystemCopyChild, CopyTheProgram) {
    if (!std::getenv("QUENMIRA_COPY_CHILD")) GTEST_SKIP() << "runs only as the child of SystemCopy tests";
    try {
        form1().ekran_koruyucu_yap();
    } catch (const plat::basic_error& e) {
        std::_Exit(10 + (e.number() % 100));
    }
    std::_Exit(0);
}

class SystemCopy : public ::testing::Test {
protected:
    void SetUp() override {
        program_dir = home.path() / "bin";
        fs::create_directories(program_dir);
    }
    // This executable, placed in the program folder under `name`.
    fs::path install_as(const std::string& name) {
        const fs::path target = program_dir / name;
        fs::copy_file("/proc/self/exe", target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all);
        return target;
    }
    xvfb x;  // Form1 reads the screen's measures when it is made
    temp_dir home;
    fs::path program_dir;
};

TEST_F(SystemCopy, CopiesTheExeByteForByteAsScrWithItsRunBits) {
    const fs::path program = install_as("pano");
    std::string bytes = "MZ";
    for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 7 % 256);
    write_file(program_dir / "pano.exe", bytes, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_EQ(run_copy_as(program, home), 0);
    const fs::path scr = system_folder(home) / "pano.scr";
    EXPECT_EQ(read_file(scr), bytes);
    const auto perms = fs::status(scr).permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    EXPECT_NE(perms & fs::perms::group_exec, fs::perms::none);
    // A second copy replaces the first.
    write_file(program_dir / "pano.exe", "MZ new", fs::perms::owner_all);
    ASSERT_EQ(run_copy_as(program, home), 0);
    EXPECT_EQ(read_file(scr), "MZ new");
}

TEST_F(SystemCopy, AProgramStartedAsScrStillCopiesTheExe) {
    const fs::path program = install_as("pano.scr");
    write_file(program_dir / "pano.exe", "MZ the exe", fs::perms::owner_all);
    ASSERT_EQ(run_copy_as(program, home), 0);
    EXPECT_EQ(read_file(system_folder(home) / "pano.scr"), "MZ the exe");
}

TEST_F(SystemCopy, WithoutTheExeTheErrorReachesTheCallerAndNothingIsLeft) {
    const fs::path program = install_as("pano");
    EXPECT_EQ(run_copy_as(program, home), 10 + plat::ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(!fs::exists(system_folder(home)) || fs::is_empty(system_folder(home)));
}
