// The registry reader over REGEDIT4 files in a temporary XDG_CONFIG_HOME.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/env_guard.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

struct query_result {
    std::int32_t status;
    std::uint32_t type;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

class RegistryTest : public testing::Test {
protected:
    fs::path file() const { return home_ / "quenmira" / "registry.reg"; }

    void write(std::string_view text) const {
        fs::create_directories(file().parent_path());
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out << text;
    }

    // Opens root\sub_key; 0 when that fails.
    static hkey open(std::string_view sub_key, hkey root = HKEY_CURRENT_USER) {
        hkey key = 0;
        return reg_open_key(root, sub_key, 0, KEY_READ, key) == ERROR_SUCCESS ? key : 0;
    }

    static query_result query(hkey key, std::string_view name, std::uint32_t size = 512) {
        std::vector<std::uint8_t> buffer(size, 0xEE);
        query_result r{0, 0xFFFF, {}};
        std::uint32_t count = size;
        r.status = reg_query_value(key, name, r.type, buffer, count);
        if (r.status == ERROR_SUCCESS) r.bytes.assign(buffer.begin(), buffer.begin() + count);
        return r;
    }

    testenv::private_xdg_home xdg_;
    const fs::path home_ = xdg_.config();  // XDG_CONFIG_HOME
};

TEST_F(RegistryTest, ValueFormsGiveTypeAndBytes) {
    write("REGEDIT4\n"
          "\n"
          "; a comment\n"
          "[HKEY_CURRENT_USER\\Software\\Test]\n"
          "\"Text\"=\"h\xC3\xA9llo\"\n"
          "\"Escapes\"=\"a\\\\b\\\"c\"\n"
          "\"Empty\"=\"\"\n"
          "@=\"default\"\n"
          "\"Number\"=dword:0000002a\n"
          "\"Max\"=DWORD:FFFFFFFF\n"
          "\"Short\"=dword:7\n"
          "\"Binary\"=hex:01,02,ff\n"
          "\"Expand\"=hex(2):41,00\n"
          "\"Typed\"=hex(b):01\n"
          "\"NoBytes\"=hex:\n"
          "\"Wrapped\"=hex:01,02,\\\n"
          "  03,04,\\\n"
          "  05\n"
          "  \"Spaced\"  =  \"x\"  \n"
          "\"Later\"=\"first\"\n"
          "\"Later\"=\"second\"\n");
    const hkey key = open("Software\\Test");
    ASSERT_NE(key, 0u);

    const struct {
        const char* name;
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"Text", REG_SZ, bytes_of(std::string_view("h\xC3\xA9llo\0", 7))},
        {"Escapes", REG_SZ, bytes_of(std::string_view("a\\b\"c\0", 6))},
        {"Empty", REG_SZ, {0}},
        {"", REG_SZ, bytes_of(std::string_view("default\0", 8))},
        {"Number", REG_DWORD, {0x2a, 0, 0, 0}},
        {"Max", REG_DWORD, {0xff, 0xff, 0xff, 0xff}},
        {"Short", REG_DWORD, {7, 0, 0, 0}},
        {"Binary", REG_BINARY, {1, 2, 0xff}},
        {"Expand", REG_EXPAND_SZ, {0x41, 0}},
        {"Typed", 11, {1}},
        {"NoBytes", REG_BINARY, {}},
        {"Wrapped", REG_BINARY, {1, 2, 3, 4, 5}},
        {"Spaced", REG_SZ, {'x', 0}},
        {"Later", REG_SZ, bytes_of(std::string_view("second\0", 7))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = query(key, c.name);
        EXPECT_EQ(r.status, ERROR_SUCCESS);
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.bytes, c.bytes);
    }
    EXPECT_EQ(reg_close_key(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, NamesCompareWithoutCase) {
    write("REGEDIT4\n[hkey_current_user\\Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"=\"1\"\n"
          "[HKLM\\Software\\Abbreviated]\n\"V\"=dword:00000001\n");
    for (const char* path : {"Control Panel\\Desktop", "CONTROL PANEL\\desktop", "control panel\\\\Desktop\\"}) {
        SCOPED_TRACE(path);
        const hkey key = open(path);
        ASSERT_NE(key, 0u);
        EXPECT_EQ(query(key, "screensaveusepassword").bytes, (std::vector<std::uint8_t>{'1', 0}));
        EXPECT_EQ(query(key, "SCREENSAVEUSEPASSWORD").status, ERROR_SUCCESS);
        reg_close_key(key);
    }
    const hkey machine = open("software\\abbreviated", HKEY_LOCAL_MACHINE);
    ASSERT_NE(machine, 0u);
    EXPECT_EQ(query(machine, "v").type, REG_DWORD);
    reg_close_key(machine);
    // The same path under another root is another key.
    EXPECT_EQ(open("Software\\Abbreviated", HKEY_CURRENT_USER), 0u);
}

TEST_F(RegistryTest, KeysExistWhenNamedOrAboveANamedKey) {
    write("REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Value\"=\"x\"\n");
    struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"", true},
        {"Control Panel", true},
        {"Control Panel\\Desktop", true},
        {"Control Pan", false},
        {"Control Panel\\Desk", false},
        {"Control Panel\\Desktop\\Deeper", false},
        {"Other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        hkey key = 12345;
        const auto status = reg_open_key(HKEY_CURRENT_USER, c.path, 0, KEY_READ, key);
        EXPECT_EQ(status, c.exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
        if (c.exists) {
            EXPECT_GT(key, 0u);
            EXPECT_LT(key, HKEY_CLASSES_ROOT);
            reg_close_key(key);
        } else {
            EXPECT_EQ(key, 0u);
        }
    }
    // A key with no section of its own has no values.
    const hkey parent = open("Control Panel");
    EXPECT_EQ(query(parent, "Value").status, ERROR_FILE_NOT_FOUND);
    // Opening below an opened key.
    const hkey child = open("desktop", parent);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(query(child, "Value").status, ERROR_SUCCESS);
    reg_close_key(child);
    reg_close_key(parent);
}

TEST_F(RegistryTest, StatusCodes) {
    write("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"Four\"=hex:01,02,03,04\n@=dword:00000009\n");
    const hkey key = open("K");
    ASSERT_NE(key, 0u);
    const hkey other = open("K");
    EXPECT_NE(other, key) << "each open gives a new handle";

    EXPECT_EQ(query(key, "Missing").status, ERROR_FILE_NOT_FOUND);

    // Too small a buffer: 234, the needed size, the type, and the buffer left alone.
    std::array<std::uint8_t, 8> buffer;
    buffer.fill(0xAB);
    std::uint32_t type = 0;
    std::uint32_t count = 3;
    EXPECT_EQ(reg_query_value(key, "Four", type, buffer, count), ERROR_MORE_DATA);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(type, REG_BINARY);
    for (const auto b : buffer) EXPECT_EQ(b, 0xAB);
    // Exactly enough, and nothing written behind the data.
    count = 4;
    EXPECT_EQ(reg_query_value(key, "Four", type, buffer, count), ERROR_SUCCESS);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(buffer[3], 4);
    EXPECT_EQ(buffer[4], 0xAB);
    // The count never reaches past the span.
    count = 100;
    EXPECT_EQ(reg_query_value(key, "Four", type, std::span(buffer).first(2), count), ERROR_MORE_DATA);

    EXPECT_EQ(reg_close_key(key), ERROR_SUCCESS);
    EXPECT_EQ(reg_close_key(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(query(key, "Four").status, ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg_close_key(0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg_close_key(987654), ERROR_INVALID_HANDLE);
    hkey result = 1;
    EXPECT_EQ(reg_open_key(key, "", 0, KEY_READ, result), ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg_open_key(0x80000007, "", 0, KEY_READ, result), ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg_close_key(other), ERROR_SUCCESS);
    EXPECT_EQ(reg_close_key(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MissingFileIsAnEmptyRegistry) {
    ASSERT_FALSE(fs::exists(file()));
    hkey key = 0;
    EXPECT_EQ(reg_open_key(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg_open_key(HKEY_CURRENT_USER, "", 0, KEY_READ, key), ERROR_SUCCESS);
    EXPECT_EQ(query(key, "").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg_close_key(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, CallsAreCounted) {
    const auto before = reg_call_count();
    hkey key = 0;
    reg_open_key(HKEY_CURRENT_USER, "", 0, KEY_READ, key);
    query(key, "x");
    reg_close_key(key);
    reg_close_key(key);
    EXPECT_EQ(reg_call_count() - before, 4u);
}

TEST_F(RegistryTest, FileIsReadAgainAtEachOpen) {
    write("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"old\"\n");
    const hkey old_key = open("K");
    write("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"new\"\n");
    const hkey new_key = open("K");
    EXPECT_EQ(query(old_key, "V").bytes, bytes_of(std::string_view("old\0", 4)));
    EXPECT_EQ(query(new_key, "V").bytes, bytes_of(std::string_view("new\0", 4)));
    reg_close_key(old_key);
    reg_close_key(new_key);

    const auto elsewhere = home_ / "elsewhere";
    ::setenv("XDG_CONFIG_HOME", elsewhere.c_str(), 1);
    EXPECT_EQ(registry_file_path(), elsewhere / "quenmira" / "registry.reg");
    EXPECT_EQ(open("K"), 0u);
}

TEST_F(RegistryTest, DeletionsAreHonoured) {
    write("REGEDIT4\n"
          "[HKEY_CURRENT_USER\\A]\n\"Keep\"=\"1\"\n\"Drop\"=\"1\"\n"
          "[HKEY_CURRENT_USER\\A\\Sub]\n\"V\"=\"1\"\n"
          "[HKEY_CURRENT_USER\\A x]\n\"V\"=\"1\"\n"
          "[HKEY_CURRENT_USER\\A]\n\"Drop\"=-\n"
          "[-HKEY_CURRENT_USER\\A\\Sub]\n\"Orphan\"=\"1\"\n"
          "[HKEY_CURRENT_USER\\B\\C]\n\"V\"=\"1\"\n"
          "[-HKEY_CURRENT_USER\\B]\n"
          "[HKEY_CURRENT_USER\\B]\n\"Again\"=\"1\"\n");
    const hkey a = open("A");
    ASSERT_NE(a, 0u);
    EXPECT_EQ(query(a, "Keep").status, ERROR_SUCCESS);
    EXPECT_EQ(query(a, "Drop").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query(a, "Orphan").status, ERROR_FILE_NOT_FOUND);
    reg_close_key(a);
    EXPECT_EQ(open("A\\Sub"), 0u);
    const hkey ax = open("A x");
    EXPECT_NE(ax, 0u) << "a sibling whose name merely starts alike survives";
    reg_close_key(ax);
    EXPECT_EQ(open("B\\C"), 0u);
    const hkey b = open("B");
    ASSERT_NE(b, 0u);
    EXPECT_EQ(query(b, "Again").status, ERROR_SUCCESS);
    reg_close_key(b);
}

TEST_F(RegistryTest, HeadersAndEncodings) {
    const std::string body = "[HKEY_CURRENT_USER\\K]\r\n\"V\"=\"\xC3\xBC\"\r\n";
    struct {
        const char* label;
        std::string text;
        bool readable;
    } cases[] = {
        {"REGEDIT4 with CRLF", "REGEDIT4\r\n" + body, true},
        {"version 5 header", "Windows Registry Editor Version 5.00\r\n\r\n" + body, true},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFREGEDIT4\n" + body, true},
        {"no header", body, false},
        {"empty file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.text);
        const hkey key = open("K");
        EXPECT_EQ(key != 0, c.readable);
        if (key != 0) {
            EXPECT_EQ(query(key, "v").bytes, (std::vector<std::uint8_t>{0xC3, 0xBC, 0}));
            reg_close_key(key);
        }
    }

    // As regedit exports it: UTF-16LE with a byte-order mark; u-umlaut and a character beyond
    // the basic plane (a surrogate pair) come out as UTF-8.
    const std::u16string wide = u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\K]\r\n\"V\"=\"\u00FC\U0001F600\"\r\n";
    std::string utf16 = "\xFF\xFE";
    for (const char16_t u : wide) {
        utf16 += static_cast<char>(u & 0xFF);
        utf16 += static_cast<char>(u >> 8);
    }
    write(utf16);
    const hkey key = open("K");
    ASSERT_NE(key, 0u);
    EXPECT_EQ(query(key, "V").bytes, (std::vector<std::uint8_t>{0xC3, 0xBC, 0xF0, 0x9F, 0x98, 0x80, 0}));
    reg_close_key(key);
}

TEST_F(RegistryTest, FilesThatAreNotUsableCountAsEmpty) {
    fs::create_directories(file());  // a folder where the file should be
    EXPECT_EQ(open("K"), 0u);
    fs::remove(file());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);  // would block a plain open
    EXPECT_EQ(open("K"), 0u);
    fs::remove(file());
    write("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n");
    fs::resize_file(file(), (std::uintmax_t{16} << 20) + 1);  // sparse, cheap
    EXPECT_EQ(open("K"), 0u);
}

// The report goes out once per process, so each case runs in a fresh process of its own.
class RegistryReportTest : public RegistryTest {
protected:
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // In the child: runs two opens on text and ends with 0 when standard error holds exactly
    // the line expected and, when readable is set, the good values of key K still read.
    [[noreturn]] void child(std::string_view text, const std::string& expected, bool readable) {
        write(text);
        testing::internal::CaptureStderr();
        const hkey first = open("K");
        const hkey second = open("K");
        const std::string err = testing::internal::GetCapturedStderr();
        bool ok = err == expected + "\n";
        if (readable)
            ok = ok && first != 0 && second != 0 && query(first, "Good").status == ERROR_SUCCESS &&
                 query(first, "AlsoGood").status == ERROR_SUCCESS;
        std::fprintf(stderr, "captured: [%s]\n", err.c_str());
        std::error_code ec;
        fs::remove_all(xdg_.path(), ec);
        std::exit(ok ? 0 : 1);
    }

    void check_report(std::string_view text, const std::string& expected, bool readable) {
        EXPECT_EXIT(child(text, expected, readable), testing::ExitedWithCode(0), "");
    }
};

TEST_F(RegistryReportTest, MalformedLinesAreReportedOnceAndSkipped) {
    check_report("REGEDIT4\n"
                 "[HKEY_CURRENT_USER\\K]\n"
                 "\"Good\"=\"1\"\n"
                 "\"Bad\"=dword:xyz\n"
                 "\"Broken=\"2\"\n"
                 "garbage\n"
                 "\"AlsoGood\"=hex:01\n",
                 "quenmira: " + file().string() + ":4: malformed value line, ignored", true);
}

TEST_F(RegistryReportTest, MissingHeaderIsReported) {
    check_report("[HKEY_CURRENT_USER\\K]\n\"Good\"=\"1\"\n",
                 "quenmira: " + file().string() + ":1: does not start with REGEDIT4, file ignored", false);
}

TEST_F(RegistryReportTest, OversizedFileIsReported) {
    check_report(std::string((std::size_t{16} << 20) + 10, ';'),
                 "quenmira: " + file().string() + ": larger than 16 MiB, ignored", false);
}

// Mutated files must never crash, hang or write outside the buffer (ASan/UBSan in CI).
TEST_F(RegistryTest, MutatedFilesAreSurvived) {
    const std::string base =
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
        "\"ScreenSaveUsePassword\"=dword:00000001\n"
        "\"Text\"=\"a\\\\b\\\"c\"\n"
        "@=\"default\"\n"
        "\"Bin\"=hex(7):41,00,42,00,\\\n  00,00\n"
        "[-HKEY_CURRENT_USER\\Gone]\n"
        "[HKCU\\Control Panel\\Desktop\\Sub]\n"
        "\"X\"=-\n"
        "\"Y\"=hex:ff\n";
    const std::string specials = "\"[]\\=,:@-;()\n\r\t hexdword\xFF\xFE";
    const char* names[] = {"ScreenSaveUsePassword", "Text", "", "Bin", "X", "Y"};
    const char* paths[] = {"Control Panel\\Desktop", "Control Panel\\Desktop\\Sub", "Control Panel", ""};

    std::mt19937 random(20240601);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);

    for (int round = 0; round < 2000 && std::chrono::steady_clock::now() < deadline; ++round) {
        std::string text = round % 50 == 0 ? "\xFF\xFE" + base : base;
        const std::size_t edits = 1 + pick(8);
        for (std::size_t e = 0; e < edits; ++e) {
            const std::size_t at = pick(text.size() + 1);
            switch (pick(6)) {
            case 0:
                if (at < text.size()) text[at] = static_cast<char>(text[at] ^ (1 << pick(8)));
                break;
            case 1: text.resize(at); break;
            case 2: text.insert(at, 1, specials[pick(specials.size())]); break;
            case 3: text.insert(at, pick(3) == 0 ? 20000 : 300, specials[pick(specials.size())]); break;
            case 4:
                if (at < text.size()) text.erase(at, 1 + pick(10));
                break;
            case 5: text.insert(at, text.substr(at, 1 + pick(60))); break;
            }
            if (text.size() < 9) text = base;
        }
        write(text);

        hkey key = 0;
        const std::int32_t opened = reg_open_key(HKEY_CURRENT_USER, paths[pick(std::size(paths))], 0, KEY_READ, key);
        ASSERT_TRUE(opened == ERROR_SUCCESS || opened == ERROR_FILE_NOT_FOUND);
        if (opened != ERROR_SUCCESS) continue;
        for (const char* name : names) {
            // A buffer with a guard band behind the part offered.
            std::array<std::uint8_t, 64> buffer;
            buffer.fill(0x5A);
            const std::uint32_t offered = static_cast<std::uint32_t>(pick(33));
            std::uint32_t count = offered;
            std::uint32_t type = 0;
            const auto status = reg_query_value(key, name, type, std::span(buffer).first(32), count);
            ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_MORE_DATA);
            const std::size_t touched = status == ERROR_SUCCESS ? count : 0;
            if (status == ERROR_SUCCESS) {
                ASSERT_LE(count, offered);
            } else if (status == ERROR_MORE_DATA) {
                ASSERT_GT(count, offered);
            }
            for (std::size_t i = touched; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0x5A) << "byte " << i;
        }
        ASSERT_EQ(reg_close_key(key), ERROR_SUCCESS);
    }
}

}  // namespace
