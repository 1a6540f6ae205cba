// Drive C:, path mapping, the file statements, raw reads, the system folder, the program's own
// path and FileCopy, each against a private temporary XDG_DATA_HOME.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "support/folder_snapshot.h"
#include "support/env_guard.h"
#include "support/error_number.h"

namespace fs = std::filesystem;

namespace {

using testenv::error_number;
using testenv::snapshot;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::string random_bytes(std::size_t n) {
    std::mt19937 gen(12345);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

class Files : public ::testing::Test {
protected:
    // A folder left without write access would stop the removal.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(temp_ / "locked", fs::perms::owner_all, ec);
    }
    fs::path drive() const { return temp_ / "data" / "quenmira" / "drive_c"; }

    testenv::private_xdg_home xdg_;
    const fs::path temp_ = xdg_.path();
};

TEST_F(Files, HostPathMapsWindowsPathsIntoDriveC) {
    const struct {
        const char* path;
        fs::path expected;
    } cases[] = {
        {"C:\\brimsel\\tavrelin.com", drive() / "brimsel" / "tavrelin.com"},
        {"c:/x", drive() / "x"},
        {"C:\\brimsel/mixed\\sep", drive() / "brimsel" / "mixed" / "sep"},
        {"C:\\brimsel\\..\\WINDOWS\\.\\\\SYSTEM\\", drive() / "WINDOWS" / "SYSTEM"},
        {"C:\\", drive()},
        {"/tmp/abs/file", "/tmp/abs/file"},
        {"/tmp\\abs\\file", "/tmp/abs/file"},
        {"/usr/bin\\pano.exe", "/usr/bin/pano.exe"},
        {"sub\\file", "sub/file"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::host_path(c.path), c.expected) << c.path;
}

TEST_F(Files, HostPathRefusesOtherDrivesClimbingOutAndNUL) {
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {"D:\\x", plat::ERR_PATH_NOT_FOUND},
        {"z:/x", plat::ERR_PATH_NOT_FOUND},
        {"C:\\..\\..\\etc", plat::ERR_BAD_FILE_NAME_OR_NUMBER},
        {"C:\\brimsel\\..\\..\\etc\\passwd", plat::ERR_BAD_FILE_NAME_OR_NUMBER},
        {"c:/..", plat::ERR_BAD_FILE_NAME_OR_NUMBER},
        {"..\\..\\etc", plat::ERR_BAD_FILE_NAME_OR_NUMBER},
        {std::string("C:\\brimsel\0x", 12), plat::ERR_BAD_FILE_NAME_OR_NUMBER},
        {std::string("/tmp/a\0b", 8), plat::ERR_BAD_FILE_NAME_OR_NUMBER},
        {"", plat::ERR_BAD_FILE_NAME_OR_NUMBER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_number([&] { plat::host_path(c.path); }), c.error) << c.path;
}

TEST_F(Files, DriveRootIsMadePrivateWhateverTheUmask) {
    ASSERT_FALSE(fs::exists(drive()));
    const mode_t saved = ::umask(0);
    const fs::path root = plat::drive_c_root();
    ::umask(saved);
    EXPECT_EQ(root, drive());
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(mode_of(root), 0700u);
    EXPECT_EQ(mode_of(root.parent_path()), 0700u);
}

TEST_F(Files, DriveRootFallsBackToHomeWhenXDGDataHomeIsUnsetOrRelative) {
    ::setenv("HOME", (temp_ / "home").c_str(), 1);
    const fs::path expected = temp_ / "home" / ".local" / "share" / "quenmira" / "drive_c";
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(plat::drive_c_root(), expected);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(plat::drive_c_root(), expected);
    EXPECT_EQ(mode_of(expected), 0700u);
}

TEST_F(Files, UnusableDriveRaisesPathNotFoundAndSystemFolderGivesZero) {
    write_all(temp_ / "data", "a file where the data folder should be");
    EXPECT_EQ(error_number([] { plat::host_path("C:\\x"); }), plat::ERR_PATH_NOT_FOUND);
    std::array<char, 145> buffer{};
    buffer.fill('#');
    EXPECT_EQ(plat::get_system_directory(buffer), 0u);
    EXPECT_EQ(buffer[0], '#');
}

TEST_F(Files, FileStatementsReportTheRunTimesErrors) {
    plat::make_folder("C:\\brimsel");
    EXPECT_EQ(mode_of(drive() / "brimsel"), 0700u);
    write_all(drive() / "brimsel" / "file", "x");

    const struct {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"kill missing file", [] { plat::kill_file("C:\\brimsel\\missing"); }, plat::ERR_FILE_NOT_FOUND},
        {"kill a folder", [] { plat::kill_file("C:\\brimsel"); }, plat::ERR_PATH_FILE_ACCESS},
        {"rmdir missing", [] { plat::remove_folder("C:\\nothing"); }, plat::ERR_PATH_NOT_FOUND},
        {"rmdir not empty", [] { plat::remove_folder("C:\\brimsel"); }, plat::ERR_PATH_FILE_ACCESS},
        {"rmdir a file", [] { plat::remove_folder("C:\\brimsel\\file"); }, plat::ERR_PATH_FILE_ACCESS},
        {"mkdir existing", [] { plat::make_folder("C:\\brimsel"); }, plat::ERR_PATH_FILE_ACCESS},
        {"mkdir over a file", [] { plat::make_folder("C:\\brimsel\\file"); }, plat::ERR_PATH_FILE_ACCESS},
        {"mkdir parent missing", [] { plat::make_folder("C:\\no\\such"); }, plat::ERR_PATH_NOT_FOUND},
        {"write folder missing", [] { plat::write_whole_file("C:\\no\\f", {}); }, plat::ERR_PATH_NOT_FOUND},
        {"write over a folder", [] { plat::write_whole_file("C:\\brimsel", {}); }, plat::ERR_PATH_FILE_ACCESS},
    };
    for (const auto& c : cases) EXPECT_EQ(error_number(c.call), c.error) << c.what;

    EXPECT_EQ(read_all(drive() / "brimsel" / "file"), "x");
    plat::kill_file("C:\\brimsel\\file");
    plat::remove_folder("C:\\brimsel");
    EXPECT_FALSE(fs::exists(drive() / "brimsel"));
}

// The temporary picture file's round: delete, remove, make, save, read, delete, remove.
TEST_F(Files, FolderHoldingAnotherFileStaysAndOnlyOurFileGoes) {
    fs::create_directories(drive() / "brimsel");
    write_all(drive() / "brimsel" / "other.txt", "someone else's");
    const std::array<std::uint8_t, 3> bytes{1, 2, 3};

    EXPECT_EQ(error_number([] { plat::kill_file("C:\\brimsel\\tavrelin.com"); }), plat::ERR_FILE_NOT_FOUND);
    EXPECT_EQ(error_number([] { plat::remove_folder("C:\\brimsel"); }), plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(error_number([] { plat::make_folder("C:\\brimsel"); }), plat::ERR_PATH_FILE_ACCESS);
    plat::write_whole_file("C:\\brimsel\\tavrelin.com", bytes);
    EXPECT_EQ(mode_of(drive() / "brimsel" / "tavrelin.com"), 0600u);
    EXPECT_EQ(plat::binary_reader::open("C:\\brimsel\\tavrelin.com").size(), 3u);
    plat::kill_file("C:\\brimsel\\tavrelin.com");
    EXPECT_EQ(error_number([] { plat::remove_folder("C:\\brimsel"); }), plat::ERR_PATH_FILE_ACCESS);

    EXPECT_EQ(names_in(drive() / "brimsel"), std::set<std::string>{"other.txt"});
    EXPECT_EQ(read_all(drive() / "brimsel" / "other.txt"), "someone else's");
}

TEST_F(Files, AFileLeftFromBeforeIsReplacedAndTheRoundLeavesNothing) {
    fs::create_directories(drive() / "brimsel");
    write_all(drive() / "brimsel" / "tavrelin.com", std::string(100, 'o'));
    plat::kill_file("C:\\brimsel\\tavrelin.com");
    plat::remove_folder("C:\\brimsel");
    plat::make_folder("C:\\brimsel");
    const std::array<std::uint8_t, 2> bytes{7, 8};
    plat::write_whole_file("C:\\brimsel\\tavrelin.com", bytes);
    EXPECT_EQ(read_all(drive() / "brimsel" / "tavrelin.com"), std::string("\x07\x08"));
    plat::kill_file("C:\\brimsel\\tavrelin.com");
    plat::remove_folder("C:\\brimsel");
    EXPECT_TRUE(names_in(drive()).empty());
}

TEST_F(Files, WritingOverALongerFileLeavesOnlyTheNewBytes) {
    // A new file is written as it is; one that holds data is cut first.
    fs::create_directories(drive() / "brimsel");
    for (const std::string& before : {std::string(), std::string("x"), std::string(5000, 'o')}) {
        write_all(drive() / "brimsel" / "tavrelin.com", before);
        const std::array<std::uint8_t, 2> bytes{7, 8};
        plat::write_whole_file("C:\\brimsel\\tavrelin.com", bytes);
        EXPECT_EQ(read_all(drive() / "brimsel" / "tavrelin.com"), std::string("\x07\x08")) << before.size();
    }
}

TEST_F(Files, ASymbolicLinkInPlaceOfTheFileIsNeverFollowed) {
    fs::create_directories(drive() / "brimsel");
    const fs::path victim = temp_ / "victim";
    write_all(victim, "keep");
    const fs::path link = drive() / "brimsel" / "tavrelin.com";
    fs::create_symlink(victim, link);
    const std::array<std::uint8_t, 3> bytes{1, 2, 3};

    EXPECT_EQ(error_number([&] { plat::write_whole_file("C:\\brimsel\\tavrelin.com", bytes); }),
              plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(error_number([] { plat::binary_reader::open("C:\\brimsel\\tavrelin.com"); }),
              plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(error_number([] { plat::copy_file("C:\\brimsel\\tavrelin.com", "C:\\copy"); }),
              plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(error_number([] { plat::make_folder("C:\\brimsel\\tavrelin.com"); }), plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(error_number([] { plat::remove_folder("C:\\brimsel\\tavrelin.com"); }), plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(read_all(victim), "keep");

    plat::kill_file("C:\\brimsel\\tavrelin.com");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(read_all(victim), "keep");

    // A dangling link: writing must not create its target.
    const fs::path absent = temp_ / "absent";
    fs::create_symlink(absent, link);
    EXPECT_EQ(error_number([&] { plat::write_whole_file("C:\\brimsel\\tavrelin.com", bytes); }),
              plat::ERR_PATH_FILE_ACCESS);
    EXPECT_FALSE(fs::exists(absent));
}

TEST_F(Files, CopyReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
    const fs::path victim = temp_ / "victim";
    write_all(victim, "keep");
    write_all(temp_ / "source", "new");
    fs::create_directories(drive());
    fs::create_symlink(victim, drive() / "target");
    plat::copy_file((temp_ / "source").string(), "C:\\target");
    EXPECT_FALSE(fs::is_symlink(drive() / "target"));
    EXPECT_EQ(read_all(drive() / "target"), "new");
    EXPECT_EQ(read_all(victim), "keep");
}

// The read-back never maps the file: one cut short after it was opened (another program, a full
// disk) reads as zeros where the bytes went, and the bytes read stay ours once the file is gone.
TEST_F(Files, BinaryReaderReadsAcrossPagesAndAFileCutShortAfterOpeningReadsAsZeros) {
    fs::create_directories(drive());
    std::string bytes;
    for (int i = 0; i < 3 * 4096 + 100; ++i) bytes += static_cast<char>(i * 13 % 251 + 1);
    write_all(drive() / "big", bytes);
    std::vector<std::uint8_t> block(bytes.size() - 54);
    {
        auto reader = plat::binary_reader::open("C:\\big");
        std::array<std::uint8_t, 54> headers{};
        reader.read(headers);
        fs::resize_file(drive() / "big", 4096 + 10);
        EXPECT_EQ(reader.size(), bytes.size()) << "the size seen at opening";
        EXPECT_EQ(reader.read(block), 4096u + 10 - 54);
        EXPECT_EQ(reader.position(), bytes.size());
    }
    plat::kill_file("C:\\big");
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 4096 + 10 - 54, bytes.begin() + 54,
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    EXPECT_TRUE(std::all_of(block.begin() + 4096 + 10 - 54, block.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Files, BinaryReaderZeroFillsPastTheEndAndNeverCreates) {
    fs::create_directories(drive());
    write_all(drive() / "ten", "0123456789");
    auto reader = plat::binary_reader::open("C:\\ten");
    EXPECT_EQ(reader.size(), 10u);

    std::array<std::uint8_t, 4> head{};
    EXPECT_EQ(reader.read(head), 4u);
    EXPECT_EQ(std::string(head.begin(), head.end()), "0123");
    EXPECT_EQ(reader.position(), 4u);

    std::array<std::uint8_t, 10> tail{};
    tail.fill(0xAA);
    EXPECT_EQ(reader.read(tail), 6u);
    EXPECT_EQ(std::string(tail.begin(), tail.begin() + 6), "456789");
    for (std::size_t i = 6; i < tail.size(); ++i) EXPECT_EQ(tail[i], 0) << i;
    EXPECT_EQ(reader.position(), 14u);

    tail.fill(0xAA);
    EXPECT_EQ(reader.read(tail), 0u);
    for (auto b : tail) EXPECT_EQ(b, 0);

    plat::binary_reader moved = std::move(reader);
    EXPECT_EQ(moved.position(), 24u);
    EXPECT_EQ(error_number([&] { reader.read(head); }), plat::ERR_BAD_FILE_NAME_OR_NUMBER);

    EXPECT_EQ(error_number([] { plat::binary_reader::open("C:\\missing"); }), plat::ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(fs::exists(drive() / "missing"));
    EXPECT_EQ(error_number([] { plat::binary_reader::open("C:\\"); }), plat::ERR_PATH_FILE_ACCESS);
}

TEST_F(Files, BinaryReaderReadsALargeBlockWhole) {
    const std::string content = random_bytes(3 * 1024 * 1024 + 7);
    fs::create_directories(drive());
    write_all(drive() / "big", content);
    auto reader = plat::binary_reader::open("C:\\big");
    std::array<std::uint8_t, 54> header{};
    reader.read(header);
    std::vector<std::uint8_t> block(content.size() - header.size());
    EXPECT_EQ(reader.read(block), block.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), content.begin() + 54,
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

TEST_F(Files, SystemDirectoryFitsOrReportsTheSizeNeeded) {
    std::array<char, 145> buffer{};
    buffer.fill('#');
    EXPECT_EQ(plat::get_system_directory(buffer), 17u);
    EXPECT_STREQ(buffer.data(), "C:\\WINDOWS\\SYSTEM");
    EXPECT_EQ(buffer[18], '#');
    EXPECT_TRUE(fs::is_directory(drive() / "WINDOWS" / "SYSTEM"));
    EXPECT_EQ(mode_of(drive() / "WINDOWS" / "SYSTEM"), 0700u);
    EXPECT_EQ(plat::host_path(std::string(buffer.data(), 17)), drive() / "WINDOWS" / "SYSTEM");

    for (std::size_t size : {0u, 10u, 17u}) {
        std::array<char, 145> small{};
        small.fill('#');
        EXPECT_EQ(plat::get_system_directory(std::span(small).first(size)), 18u) << size;
        for (char c : small) EXPECT_EQ(c, '#');
    }
    std::array<char, 18> exact{};
    EXPECT_EQ(plat::get_system_directory(exact), 17u);
    EXPECT_EQ(exact[17], '\0');
}

TEST_F(Files, ProgramPathAndNameAreThoseOfTheRunningExecutable) {
    const std::string folder = plat::app_path();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(fs::equivalent(fs::path(folder) / plat::app_exe_name(), "/proc/self/exe"));

    const struct {
        const char* file;
        const char* name;
    } cases[] = {{"quenmira", "quenmira"}, {"pano.scr", "pano"}, {"pano.exe", "pano"}, {"my.pano.scr", "my.pano"}};
    for (const auto& c : cases) EXPECT_EQ(plat::exe_name_from_file_name(c.file), c.name) << c.file;
}

TEST_F(Files, CopyIsByteForByteAndKeepsRunBits) {
    const std::string content = random_bytes(2 * 1024 * 1024 + 3);
    write_all(temp_ / "pano.exe", content);
    fs::permissions(temp_ / "pano.exe", static_cast<fs::perms>(0750));
    std::array<char, 145> system{};
    const auto n = plat::get_system_directory(system);

    // The program's own way of naming both ends: a host folder joined with a backslash.
    plat::copy_file(temp_.string() + "\\pano.exe", std::string(system.data(), n) + "\\pano.scr");
    const fs::path copied = drive() / "WINDOWS" / "SYSTEM" / "pano.scr";
    EXPECT_EQ(read_all(copied), content);
    EXPECT_EQ(mode_of(copied), 0750u);
    EXPECT_EQ(names_in(copied.parent_path()), std::set<std::string>{"pano.scr"});

    write_all(temp_ / "empty", "");
    plat::copy_file((temp_ / "empty").string(), "C:\\empty");
    EXPECT_EQ(fs::file_size(drive() / "empty"), 0u);
}

TEST_F(Files, CopyFromAnotherFileSystemIsByteForByte) {
    // The kernel may refuse to copy across file systems; the copy must come out whole all the same.
    struct stat shm {}, here {};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(temp_.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    std::string name = "/dev/shm/quenmira-copy-XXXXXX";
    const int fd = ::mkstemp(name.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string content = random_bytes(3 * 1024 * 1024 + 1);
    write_all(name, content);
    plat::copy_file(name, "C:\\copied");
    fs::remove(name);
    EXPECT_EQ(read_all(drive() / "copied"), content);
}

TEST_F(Files, CopyReplacesAnExistingTargetByRename) {
    fs::create_directories(drive());
    write_all(temp_ / "source", "new content");
    write_all(drive() / "target", "old content that is longer");
    // A second name for the old file shows whether it was rewritten in place or replaced.
    fs::create_hard_link(drive() / "target", drive() / "old");
    plat::copy_file((temp_ / "source").string(), "C:\\target");
    EXPECT_EQ(read_all(drive() / "target"), "new content");
    EXPECT_EQ(read_all(drive() / "old"), "old content that is longer");
    EXPECT_EQ(names_in(drive()), (std::set<std::string>{"old", "target"}));
}

TEST_F(Files, FailedCopyLeavesTheTargetFolderAsItWas) {
    fs::create_directories(drive() / "dest" / "folder_target");
    write_all(drive() / "dest" / "target", "old");
    write_all(temp_ / "source", "new");
    const auto before = names_in(drive() / "dest");

    const struct {
        const char* what;
        std::string source;
        std::string target;
        int error;
    } cases[] = {
        {"source missing", "C:\\missing.exe", "C:\\dest\\target", plat::ERR_FILE_NOT_FOUND},
        {"source a folder", "C:\\dest", "C:\\dest\\target", plat::ERR_PATH_FILE_ACCESS},
        {"target folder missing", (temp_ / "source").string(), "C:\\nofolder\\target", plat::ERR_PATH_NOT_FOUND},
        {"target is a folder", (temp_ / "source").string(), "C:\\dest\\folder_target", plat::ERR_PATH_FILE_ACCESS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_number([&] { plat::copy_file(c.source, c.target); }), c.error) << c.what;
        EXPECT_EQ(names_in(drive() / "dest"), before) << c.what;
    }
    EXPECT_EQ(read_all(drive() / "dest" / "target"), "old");
}

TEST_F(Files, CopyIntoAFolderWithoutWriteAccessFailsCleanly) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    fs::create_directories(temp_ / "locked");
    write_all(temp_ / "source", "new");
    fs::permissions(temp_ / "locked", static_cast<fs::perms>(0500));
    EXPECT_EQ(error_number([&] { plat::copy_file((temp_ / "source").string(), (temp_ / "locked" / "t").string()); }),
              plat::ERR_PATH_FILE_ACCESS);
    EXPECT_TRUE(names_in(temp_ / "locked").empty());
}


// The file statements that reach into drive C:, each given as what it does to the program.
const struct {
    const char* what;
    std::function<void()> call;
} drive_calls[] = {
    {"kill", [] { plat::kill_file("C:\\brimsel\\tavrelin.com"); }},
    {"rmdir", [] { plat::remove_folder("C:\\brimsel\\inner"); }},
    {"mkdir", [] { plat::make_folder("C:\\brimsel\\made"); }},
    {"write", [] { plat::write_whole_file("C:\\brimsel\\tavrelin.com", std::array<std::uint8_t, 2>{1, 2}); }},
    {"write new", [] { plat::write_whole_file("C:\\brimsel\\new", std::array<std::uint8_t, 2>{1, 2}); }},
    {"read", [] { plat::binary_reader::open("C:\\brimsel\\tavrelin.com"); }},
    {"copy from", [] { plat::copy_file("C:\\brimsel\\tavrelin.com", "C:\\copy"); }},
    {"copy into", [] { plat::copy_file("C:\\copy", "C:\\brimsel\\copied"); }},
};

}  // namespace

// A link anywhere on a path inside the drive fails the call; the folder it points to stays as
// it was, whatever the call.
TEST_F(Files, ALinkAnywhereOnADrivePathIsNeverFollowed) {
    const fs::path outside = temp_ / "outside";
    fs::create_directories(outside / "inner");
    write_all(outside / "tavrelin.com", "precious");
    fs::create_directories(drive() / "deeper");
    write_all(drive() / "copy", "ours");
    fs::create_symlink(outside, drive() / "deeper" / "brimsel");
    const auto before = snapshot(outside);

    fs::create_symlink(outside, drive() / "brimsel");
    for (const auto& c : drive_calls) {
        EXPECT_EQ(error_number(c.call), plat::ERR_PATH_FILE_ACCESS) << c.what;
        EXPECT_EQ(snapshot(outside), before) << c.what;
    }
    // One folder deeper, the link is found all the same.
    EXPECT_EQ(error_number([] { plat::kill_file("C:\\deeper\\brimsel\\tavrelin.com"); }), plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(error_number([] { plat::binary_reader::open("C:\\deeper\\brimsel\\tavrelin.com"); }),
              plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(snapshot(outside), before);
    // The link itself can go, as any file can.
    plat::kill_file("C:\\brimsel");
    EXPECT_FALSE(fs::exists(fs::symlink_status(drive() / "brimsel")));
}

TEST_F(Files, AFileWithASecondNameIsNeitherWrittenNorReadButCanBeDeleted) {
    write_all(temp_ / "outside", "precious");
    fs::create_directories(drive() / "brimsel");
    fs::create_hard_link(temp_ / "outside", drive() / "brimsel" / "tavrelin.com");
    const std::array<std::uint8_t, 2> bytes{1, 2};
    EXPECT_EQ(error_number([&] { plat::write_whole_file("C:\\brimsel\\tavrelin.com", bytes); }), plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(error_number([] { plat::binary_reader::open("C:\\brimsel\\tavrelin.com"); }), plat::ERR_PATH_FILE_ACCESS);
    EXPECT_EQ(error_number([] { plat::copy_file("C:\\brimsel\\tavrelin.com", "C:\\copy"); }), plat::ERR_PATH_FILE_ACCESS);
    EXPECT_FALSE(fs::exists(drive() / "copy"));
    EXPECT_EQ(read_all(temp_ / "outside"), "precious");
    plat::kill_file("C:\\brimsel\\tavrelin.com");
    EXPECT_EQ(read_all(temp_ / "outside"), "precious");
}

// The program file lives outside the drive and may well have a second name there.
TEST_F(Files, CopyFromAHostFileWithASecondNameGoesAhead) {
    write_all(temp_ / "pano.exe", "program");
    fs::create_hard_link(temp_ / "pano.exe", temp_ / "pano-linked");
    fs::create_directories(drive());
    plat::copy_file(temp_.string() + "\\pano.exe", "C:\\pano.scr");
    EXPECT_EQ(read_all(drive() / "pano.scr"), "program");
}

// The data folder and the drive are used only as real folders of the user that nobody else may
// write in; otherwise one line on stderr names the folder, and every call on the drive fails as
// an unusable drive does.
TEST_F(Files, TheDriveIsUsedOnlyWhenItAndTheDataFolderArePrivate) {
    const fs::path data = temp_ / "data" / "quenmira";
    const fs::path outside = temp_ / "outside";
    const struct {
        const char* what;
        std::function<void()> plant;
        fs::path named;
        bool needs_root;
    } cases[] = {
        {"drive a link", [&] { fs::create_directories(data); fs::create_symlink(outside, drive()); }, drive(), false},
        {"data folder a link", [&] { fs::create_directories(data.parent_path()); fs::create_symlink(outside, data); },
         data, false},
        {"drive a file", [&] { fs::create_directories(data); write_all(drive(), "x"); }, drive(), false},
        {"drive writable by all",
         [&] { fs::create_directories(drive()); fs::permissions(drive(), static_cast<fs::perms>(0777)); }, drive(), false},
        {"data folder writable by the group",
         [&] { fs::create_directories(drive()); fs::permissions(data, static_cast<fs::perms>(0770)); }, data, false},
        {"drive of another user",
         [&] {
             fs::create_directories(drive());
             EXPECT_EQ(::chown(drive().c_str(), 65534, 65534), 0);
         },
         drive(), true},
    };
    for (const auto& c : cases) {
        if (c.needs_root && ::geteuid() != 0) continue;
        fs::remove_all(temp_ / "data");
        fs::remove_all(outside);
        fs::create_directories(outside / "brimsel");
        write_all(outside / "brimsel" / "tavrelin.com", "precious");
        c.plant();
        const auto before = snapshot(outside);

        ::testing::internal::CaptureStderr();
        EXPECT_EQ(error_number([] { plat::make_folder("C:\\brimsel"); }), plat::ERR_PATH_NOT_FOUND) << c.what;
        for (const auto& call : drive_calls) EXPECT_EQ(error_number(call.call), plat::ERR_PATH_NOT_FOUND) << c.what << ": " << call.what;
        std::array<char, 145> buffer{};
        EXPECT_EQ(plat::get_system_directory(buffer), 0u) << c.what;
        EXPECT_FALSE(plat::open_drive_c()) << c.what;
        const std::string said = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(snapshot(outside), before) << c.what;
        EXPECT_NE(said.find(c.named.string() + " "), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": one line, once\n" << said;
    }
}

TEST_F(Files, FoldersComeOutPrivateWhateverTheUmask) {
    const mode_t saved = ::umask(0277);
    plat::make_folder("C:\\brimsel");
    std::array<char, 145> buffer{};
    const auto n = plat::get_system_directory(buffer);
    ::umask(saved);
    EXPECT_EQ(n, 17u);
    for (const fs::path& p : {drive().parent_path(), drive(), drive() / "brimsel", drive() / "WINDOWS",
                              drive() / "WINDOWS" / "SYSTEM"})
        EXPECT_EQ(mode_of(p), 0700u) << p;
}

// Over the file-size limit a write fails as a full disk would: the program is not ended by the
// signal, and a copy leaves no temporary file behind.
TEST_F(Files, TheFileSizeLimitFailsAWriteAsAFullDiskAndLeavesNoTemporaryFile) {
    fs::create_directories(drive());
    write_all(temp_ / "source", "some bytes");
    write_all(drive() / "target", "old");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    const std::array<std::uint8_t, 3> bytes{1, 2, 3};
    const int write_error = error_number([&] { plat::write_whole_file("C:\\written", bytes); });
    const int copy_error = error_number([&] { plat::copy_file((temp_ / "source").string(), "C:\\target"); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(write_error, plat::ERR_DISK_FULL);
    EXPECT_EQ(copy_error, plat::ERR_DISK_FULL);
    EXPECT_EQ(read_all(drive() / "target"), "old");
    EXPECT_EQ(names_in(drive()), (std::set<std::string>{"target", "written"}));
}
