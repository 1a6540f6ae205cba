// The password hash store in a temporary XDG_CONFIG_HOME.
#include "platform/password_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/env_guard.h"

namespace fs = std::filesystem;
namespace store = plat::password_store;

namespace {

class PasswordStoreTest : public testing::Test {
protected:
    fs::path folder() const { return home_ / "quenmira"; }

    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename());
        return names;
    }

    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    testenv::private_xdg_home xdg_;
    const fs::path home_ = xdg_.config();  // XDG_CONFIG_HOME
};

TEST_F(PasswordStoreTest, NoPasswordAcceptsAnything) {
    EXPECT_EQ(store::file_path(), home_ / "quenmira" / "password");
    EXPECT_FALSE(store::is_set());
    EXPECT_TRUE(store::verify(""));
    EXPECT_TRUE(store::verify("whatever"));
    EXPECT_FALSE(fs::exists(folder())) << "reading creates nothing";
}

TEST_F(PasswordStoreTest, StoresOnlyASaltedHash) {
    ASSERT_TRUE(store::store("correct horse"));
    EXPECT_TRUE(store::is_set());

    const std::string text = contents(store::file_path());
    EXPECT_EQ(text.rfind("$y$", 0), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    EXPECT_EQ(text.find("correct"), std::string::npos);
    EXPECT_EQ(mode_of(store::file_path()), 0600u);
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"password"});

    const struct {
        const char* attempt;
        bool accepted;
    } cases[] = {
        {"correct horse", true}, {"Correct horse", false}, {"correct horse ", false},
        {"correct", false},      {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(store::verify(c.attempt), c.accepted) << c.attempt;
    EXPECT_FALSE(store::verify(std::string_view("correct horse\0x", 15))) << "no cut at a NUL";

    // The same password again gets a new salt.
    ASSERT_TRUE(store::store("correct horse"));
    EXPECT_NE(contents(store::file_path()), text);
    EXPECT_TRUE(store::verify("correct horse"));
}

TEST_F(PasswordStoreTest, ChangeReplacesTheFileWhole) {
    ASSERT_TRUE(store::store("first"));
    const std::string old_hash = contents(store::file_path());
    // A reader holding the old file keeps seeing the old hash: the new one is renamed in, never
    // written over it.
    const int reader = ::open(store::file_path().c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    ASSERT_TRUE(store::store("second"));
    EXPECT_FALSE(store::verify("first"));
    EXPECT_TRUE(store::verify("second"));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"password"}) << "no temporary file left";
    EXPECT_EQ(mode_of(store::file_path()), 0600u);

    std::string seen(old_hash.size(), '\0');
    EXPECT_EQ(::pread(reader, seen.data(), seen.size(), 0), static_cast<ssize_t>(seen.size()));
    EXPECT_EQ(seen, old_hash);
    ::close(reader);
}

TEST_F(PasswordStoreTest, EmptyPasswordClears) {
    EXPECT_TRUE(store::store("")) << "clearing when nothing is set";
    ASSERT_TRUE(store::store("secret"));
    ASSERT_TRUE(store::store(""));
    EXPECT_FALSE(fs::exists(store::file_path()));
    EXPECT_FALSE(store::is_set());
    EXPECT_TRUE(store::verify("anything"));
}

TEST_F(PasswordStoreTest, FailedStoreLeavesThingsAsTheyWere) {
    ASSERT_TRUE(store::store("kept"));
    EXPECT_FALSE(store::store(std::string_view("with\0nul", 8)));
    EXPECT_FALSE(store::store(std::string(600, 'p'))) << "beyond what crypt takes";
    EXPECT_TRUE(store::verify("kept"));

    // A folder in the file's place makes the rename fail (even for root).
    ASSERT_TRUE(store::store(""));
    fs::create_directories(store::file_path() / "inside");
    EXPECT_FALSE(store::store("new"));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"password"}) << "no temporary file left";
}

TEST_F(PasswordStoreTest, UnusableFileVerifiesNothing) {
    fs::create_directories(folder());
    std::ofstream(store::file_path()) << "not a hash\n";
    EXPECT_TRUE(store::is_set());
    EXPECT_FALSE(store::verify(""));
    EXPECT_FALSE(store::verify("not a hash"));

    ASSERT_TRUE(store::store("fresh"));
    EXPECT_TRUE(store::verify("fresh"));
}

TEST_F(PasswordStoreTest, SymlinkIsReplacedNotFollowed) {
    fs::create_directories(folder());
    const auto victim = home_ / "victim";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, store::file_path());
    EXPECT_FALSE(store::verify("")) << "a link is not read";

    ASSERT_TRUE(store::store("pw"));
    EXPECT_EQ(contents(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(store::file_path()));
    EXPECT_TRUE(store::verify("pw"));
}

}  // namespace

namespace {

// A stored hash of the store's own with its cost field raised by hand: crypt would take many
// seconds on it.
std::string with_raised_cost(const std::string& own) {
    std::string raised = own;
    const auto cost = raised.find('$', 3);  // "$y$" then the cost up to the next '$'
    raised.replace(3, cost - 3, "jFT");
    return raised;
}

class StoredKindTest : public PasswordStoreTest {};

}  // namespace

TEST_F(StoredKindTest, OnlyAHashOfTheStoresOwnKindIsTrusted) {
    ASSERT_TRUE(store::store("parola"));
    const std::string own = contents(store::file_path());
    EXPECT_EQ(store::stored_kind(), store::kind::own);

    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"raised cost", with_raised_cost(own)},
        {"MD5", "$1$saltsalt$qjXMvbEw8oaL.CzflDugX/\n"},
        {"DES", "abJnggxhB/yJU\n"},
        {"SHA-512", "$6$saltsalt$qFmFH.bQmmtXzyBY0s9v7Oicd2z4XSIecDzlB5KiA2/jctKu9YterLp8wwnSq.qc.eoxqOmSuNp2xS0ktL3nh/\n"},
        {"yescrypt cut short", own.substr(0, own.rfind('$')) + "\n"},
        {"not a hash", "not a hash\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        std::ofstream(store::file_path(), std::ios::trunc) << c.line;
        EXPECT_EQ(store::stored_kind(), store::kind::foreign_hash) << c.what;
        EXPECT_TRUE(store::is_set()) << c.what;
        EXPECT_FALSE(store::verify("parola")) << c.what;
        EXPECT_FALSE(store::verify("")) << c.what;
    }
    std::ofstream(store::file_path(), std::ios::trunc) << own;
    EXPECT_EQ(store::stored_kind(), store::kind::own);
    EXPECT_TRUE(store::verify("parola"));
}

// The kind is the store's own, not whatever the library writes by default this year: a hash
// written before stays trusted, and a new one comes out with the same cost.
TEST_F(StoredKindTest, AHashWrittenBeforeStaysTrustedAndNewOnesKeepItsCost) {
    const std::string earlier = "$y$j9T$Ku2Yy5HkVw0pcmZ4RW2Q1.$sKWtXjFQNwyTTFZ3c94bKxbG0dO4FQee1UPE90Jym5B\n";
    ASSERT_TRUE(store::store("other"));
    EXPECT_EQ(contents(store::file_path()).rfind("$y$j9T$", 0), 0u) << contents(store::file_path());
    std::ofstream(store::file_path(), std::ios::trunc) << earlier;
    EXPECT_EQ(store::stored_kind(), store::kind::own);
    EXPECT_TRUE(store::verify("parola"));
    EXPECT_FALSE(store::verify("parol"));
}

TEST_F(StoredKindTest, APathThatIsNotAFileOfTheUserIsNoStore) {
    fs::create_directories(folder());
    std::ofstream(home_ / "elsewhere") << "";
    const struct {
        const char* what;
        std::function<void()> plant;
        bool needs_root;
    } cases[] = {
        {"symbolic link", [&] { fs::create_symlink(home_ / "elsewhere", store::file_path()); }, false},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(store::file_path().c_str(), 0600), 0); }, false},
        {"folder", [&] { fs::create_directories(store::file_path()); }, false},
        {"another user's file",
         [&] {
             ASSERT_TRUE(store::store("parola"));
             ASSERT_EQ(::chown(store::file_path().c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        if (c.needs_root && ::geteuid() != 0) continue;
        fs::remove_all(store::file_path());
        c.plant();
        EXPECT_EQ(store::stored_kind(), store::kind::not_a_file) << c.what;
        EXPECT_TRUE(store::is_set()) << c.what;
        EXPECT_FALSE(store::verify("parola")) << c.what;
    }
    fs::remove_all(store::file_path());
    EXPECT_EQ(store::stored_kind(), store::kind::none);
}

TEST_F(PasswordStoreTest, FolderIsPrivateWhateverTheUmask) {
    const mode_t saved = ::umask(0277);
    const bool stored = store::store("parola");
    ::umask(saved);
    ASSERT_TRUE(stored);
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(store::file_path()), 0600u);
    EXPECT_TRUE(store::verify("parola"));
}

// A change stopped by the file-size limit fails as any other: the old password stays, no
// temporary file is left, and the signal the limit raises does not end the program.
TEST_F(PasswordStoreTest, FileSizeLimitFailsTheChangeAndLeavesNothingBehind) {
    ASSERT_TRUE(store::store("eski"));
    const std::string before = contents(store::file_path());
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    const bool stored = store::store("yeni");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(stored);
    EXPECT_EQ(contents(store::file_path()), before);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"password"});
    EXPECT_TRUE(store::verify("eski"));
}
