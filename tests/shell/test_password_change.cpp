// "/A" and the password provider's dialogs, driven with xdotool like a user would.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/password_store.h"
#include "support/apitrace.h"
#include "support/in_process.h"
#include "support/x_test_env.h"
#include "shell/EkranKoruYordam.h"
#include "platform/app.h"
#include "viewer/form1.h"

using namespace testenv;

namespace {

constexpr const char* change_title = "Ekran Koruyucusu Parolasını Değiştir";

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PasswordChange : public ::testing::Test {
protected:
    std::filesystem::path hash_file() const { return home.config() / "quenmira" / "password"; }

    // Runs "/a <host>" and types into its dialog; returns the exit status.
    std::optional<int> change(const std::vector<std::string>& keystrokes, Window host = 0,
                              const std::vector<std::string>& extra_env = {}) {
        auto env = x.child_env(home);
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        process program({exe(), "/a " + std::to_string(host)}, env);
        Window dialog = 0;
        EXPECT_NE(dialog = wait_for_viewable_window(x.display(), change_title, 10s), 0u) << program.output();
        xdotool("windowfocus --sync " + std::to_string(dialog));
        for (const auto& k : keystrokes) xdotool(k);
        const auto status = program.wait(10s);
        EXPECT_TRUE(status.has_value()) << "the program did not end when the dialog closed";
        return status;
    }

    xvfb x;
    private_xdg_home home;
};

}  // namespace

TEST_F(PasswordChange, FirstPasswordIsStoredAsASaltedHashOnly) {
    EXPECT_EQ(change({"type gizli1", "key Tab", "type gizli1", "key Return"}), std::optional<int>(0));
    const std::string stored = read_file(hash_file());
    EXPECT_EQ(stored.rfind("$y$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("gizli1"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(stat(hash_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(plat::password_store::verify("gizli1"));
    EXPECT_FALSE(plat::password_store::verify("gizli2"));
}

TEST_F(PasswordChange, ChangingNeedsTheCurrentPasswordAndMatchingNewOnes) {
    ASSERT_TRUE(plat::password_store::store("eski"));
    // The wrong current password keeps the dialog open with its fields cleared; then the right
    // one with two new ones that differ; then the right one and matching new ones.
    change({"type yanlis", "key Tab", "type yeni", "key Tab", "type yeni", "key Return",
            "type eski", "key Tab", "type yeni1", "key Tab", "type yeni2", "key Return",
            "type yeni", "key Tab", "type yeni", "key Return"});
    EXPECT_TRUE(plat::password_store::verify("yeni"));
    EXPECT_FALSE(plat::password_store::verify("eski"));
}

TEST_F(PasswordChange, CancelKeepsThePasswordAsItWas) {
    ASSERT_TRUE(plat::password_store::store("eski"));
    const std::string before = read_file(hash_file());
    EXPECT_EQ(change({"type eski", "key Tab", "type yeni", "key Tab", "type yeni", "key Escape"}), std::optional<int>(0));
    EXPECT_EQ(read_file(hash_file()), before);
}

// Each layout's letters, typed with the keysyms its keyboard sends, are stored as their UTF-8
// text: the hash verifies exactly that text. Dead keys and compose sequences give their letters.
// Where no input method opens, the layouts' letters still arrive.
TEST_F(PasswordChange, EveryLayoutsLettersAreStoredAsTheirUtf8Text) {
    struct row {
        const char* layout;
        const char* keys;
        const char* text;
        bool needs_input_method;
    };
    const row rows[] = {
        {"tr", "scedilla gbreve idotless Iabovedot i I odiaeresis Ccedilla", "şğıİiIöÇ", false},
        {"ru", "Cyrillic_a Cyrillic_be Cyrillic_YA Cyrillic_shcha Cyrillic_io", "абЯщё", false},
        {"us -variant intl -option compose:rwin", "dead_acute e dead_diaeresis u Multi_key o slash", "éüø", true},
    };
    for (const bool input_method : {true, false}) {
        for (const row& r : rows) {
            if (r.needs_input_method && !input_method) continue;
            SCOPED_TRACE(std::string(r.layout) + (input_method ? "" : " without an input method"));
            ASSERT_TRUE(x.set_layout(r.layout));
            ASSERT_TRUE(plat::password_store::store(""));
            const std::string keys = std::string("key ") + r.keys;
            std::vector<std::string> env;
            if (!input_method) {
                env.push_back(std::string("LD_PRELOAD=") + NO_INPUT_METHOD_LIB);
                env.push_back(asan_options_allowing_preload());
            }
            EXPECT_EQ(change({keys, "key Tab", keys, "key Return"}, 0, env), std::optional<int>(0));
            // A new password that arrived empty would have removed the password instead.
            EXPECT_TRUE(plat::password_store::is_set());
            EXPECT_TRUE(plat::password_store::verify(r.text));
            EXPECT_FALSE(plat::password_store::verify(""));
        }
    }
}

TEST_F(PasswordChange, CtrlAndAltCombinationsInsertNothing) {
    change({"key ctrl+u ctrl+a ctrl+w alt+x ctrl+shift+k", "type gizli", "key ctrl+u ctrl+w alt+b", "key Tab",
            "type gizli", "key Return"});
    EXPECT_TRUE(plat::password_store::verify("gizli"));
    // Ctrl+A, Ctrl+U and Ctrl+W are not editing keys here: nothing was selected or erased.
    EXPECT_FALSE(plat::password_store::verify("u"));
}

TEST_F(PasswordChange, DialogBelongsToTheHostWindow) {
    Window host = XCreateSimpleWindow(x.display(), DefaultRootWindow(x.display()), 10, 10, 200, 100, 0, 0, 0);
    XMapWindow(x.display(), host);
    XSync(x.display(), False);
    process program({exe(), "/a " + std::to_string(host)}, x.child_env(home));
    Window dialog = 0;
    ASSERT_TRUE(wait_until([&] { return (dialog = find_window_titled(x.display(), change_title, false)) != 0; }, 10s));
    Window owner = 0;
    EXPECT_TRUE(wait_until([&] { return XGetTransientForHint(x.display(), dialog, &owner) && owner == host; }, 2s));
    xdotool("key Escape");
    EXPECT_EQ(program.wait(10s), std::optional<int>(0));
}

TEST(PasswordVerify, LoadsTheViewerFormAndAsksForThePassword) {
    private_xdg_home home;
    xvfb x;
    struct layer_closer {
        ~layer_closer() { end_layer(); }  // before the server goes
    } closer;
    catch_program_end();
    ASSERT_TRUE(plat::password_store::store("parola"));
    // A user who types the wrong password and then gives up, then one who knows it.
    const std::string wait_for_dialog =
        "xdotool search --sync --onlyvisible --name 'Koruyucusu Parolas' windowfocus --sync %1; ";
    process typist({"sh", "-c", wait_for_dialog + "xdotool type yanlis; xdotool key Return; sleep 0.3; xdotool key Escape"},
                   {"DISPLAY=" + x.display_name()});
    EXPECT_EQ(EkranKoruYordam::password_verify(), 0);
    EXPECT_TRUE(form1().loaded());
    EXPECT_FALSE(form1().visible());
    process typist2({"sh", "-c", wait_for_dialog + "xdotool type parola; xdotool key Return"},
                    {"DISPLAY=" + x.display_name()});
    EXPECT_NE(EkranKoruYordam::password_verify(), 0);
    plat::password_store::store("");
    EXPECT_NE(EkranKoruYordam::password_verify(), 0);  // no password set: verified without asking
}

namespace {

constexpr const char* box_title = "Quenmira Sanal Tur";  // a message box without a title of its own

// What lies in the store's folder, files with their contents.
std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> seen;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto status = std::filesystem::symlink_status(entry.path());
        seen[entry.path().filename()] = std::filesystem::is_regular_file(status) ? read_file(entry.path())
                                                                                 : std::to_string(static_cast<int>(status.type()));
    }
    return seen;
}

}  // namespace

// A store the program cannot trust is said so in one message box, at once (no hashing of a hash
// that is not its own), and nothing is changed; no dialog asks for passwords it could not check.
TEST_F(PasswordChange, UnreadableStoreIsSaidSoAndLeftAsItWas) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(plat::password_store::store("eski"));
    const std::string own = read_file(hash_file());
    std::string raised = own;
    raised.replace(3, raised.find('$', 3) - 3, "jFT");  // the cost field, raised by hand
    const fs::path folder = hash_file().parent_path();

    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"raised cost", [&] { std::ofstream(hash_file(), std::ios::trunc) << raised; }},
        {"MD5", [&] { std::ofstream(hash_file(), std::ios::trunc) << "$1$saltsalt$qjXMvbEw8oaL.CzflDugX/\n"; }},
        {"symbolic link", [&] { fs::create_symlink(folder / "elsewhere", hash_file()); }},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(hash_file().c_str(), 0600), 0); }},
        {"folder", [&] { fs::create_directories(hash_file() / "inside"); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(hash_file());
        std::ofstream(folder / "elsewhere", std::ios::trunc) << own;
        c.plant();
        const auto before = folder_snapshot(folder);

        process program({exe(), "/a 0"}, x.child_env(home));
        const Window box = wait_for_viewable_window(x.display(), box_title, 5s);
        ASSERT_NE(box, 0u) << c.what << "\n" << program.output();
        EXPECT_EQ(find_window_titled(x.display(), change_title, false), 0u) << c.what;
        xdotool("windowfocus --sync " + std::to_string(box));
        xdotool("key Return");
        EXPECT_EQ(program.wait(10s), std::optional<int>(0)) << c.what;
        EXPECT_EQ(folder_snapshot(folder), before) << c.what;
    }
}

// Under a file-size limit of 0 the new password cannot be written: the dialog says so, the old
// password stays, and no temporary file is left beside it.
TEST_F(PasswordChange, FileSizeLimitKeepsTheOldPasswordAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(plat::password_store::store("eski"));
    const std::string before = read_file(hash_file());
    process program({"sh", "-c", "ulimit -f 0 && exec \"$0\" \"$1\"", exe(), "/a 0"}, x.child_env(home));
    const Window dialog = wait_for_viewable_window(x.display(), change_title, 10s);
    ASSERT_NE(dialog, 0u) << program.output();
    xdotool("windowfocus --sync " + std::to_string(dialog));
    for (const char* k : {"type eski", "key Tab", "type yeni", "key Tab", "type yeni", "key Return"}) xdotool(k);
    // The dialog stays open with its message until the user gives up.
    xdotool("key Escape");
    EXPECT_EQ(program.wait(10s), std::optional<int>(0)) << program.output();
    EXPECT_EQ(read_file(hash_file()), before);
    EXPECT_EQ(folder_snapshot(hash_file().parent_path()).size(), 1u) << "a temporary file was left";
    EXPECT_TRUE(plat::password_store::verify("eski"));
}
