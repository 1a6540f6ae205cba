// The registry reader over REGEDIT4 files in a temporary XDG_CONFIG_HOME.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "support/env_guard.h"
#include "support/reg_text.h"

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

// ---- The editor's import rules: one row each, in both encodings and with every line end ---------

enum class encoding { ansi, unicode };

// '~' in the rows' texts stands for a NUL character.
std::string with_nuls(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '~') c = '\0';
    return out;
}

// Each <text> in a row becomes the hex list an export writes for that text as string data: its
// bytes in a REGEDIT4 file, its UTF-16LE code units in a version 5 file.
std::string expand(std::string_view body, encoding e) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const auto close = body.find('>', i);
        if (body[i] != '<' || close == std::string_view::npos) {
            out += body[i];
            continue;
        }
        const auto text = with_nuls(body.substr(i + 1, close - i - 1));
        out += e == encoding::ansi ? testenv::hex_list(text) : testenv::utf16le_hex_list(text);
        i = close;
    }
    return out;
}

// A whole file: the header, the key Software\Test of the current user, the row's lines.
std::string reg_file_bytes(std::string_view body, encoding e, std::string_view line_end) {
    std::string text = e == encoding::ansi ? "REGEDIT4\n" : "Windows Registry Editor Version 5.00\n";
    text += "\n[HKEY_CURRENT_USER\\Software\\Test]\n" + expand(body, e);
    std::string ended;
    for (const char c : text) {
        if (c == '\n')
            ended += line_end;
        else
            ended += c;
    }
    return e == encoding::ansi ? ended : testenv::utf16le_with_bom(ended);
}

struct expectation {
    const char* name;
    std::optional<std::uint32_t> type;  // no value: the value (or its key) must be missing
    const char* bytes = "";             // as the single-byte query gives them; '~' is NUL
    const char* key = "Software\\Test";
};

struct import_rule {
    const char* rule;
    const char* body;
    std::vector<expectation> expected;
};

constexpr std::uint32_t REG_TYPE_100 = 0x100;

const import_rule import_rules[] = {
    // Comments
    {"a ;comment after a string", R"("V"="Value" ;comment)", {{"V", REG_SZ, "Value~"}}},
    {"a ;comment right behind a string", R"("V"="Value";comment)", {{"V", REG_SZ, "Value~"}}},
    {"# is no comment after a value", R"("V"="Value" #comment)", {{"V", {}}}},
    {"a ;comment right behind a dword", R"("V"=dword:00001234;5678)", {{"V", REG_DWORD, "\x34\x12~~"}}},
    {"a ;comment after a hex list", R"("V"=hex(2):<%PATH%~>  ;comment)", {{"V", REG_EXPAND_SZ, "%PATH%~"}}},
    {"a ;comment after the continuation backslash",
     "\"V\"=hex(7):<Line >,\\ ;comment\n  <concatenation~~>", {{"V", REG_MULTI_SZ, "Line concatenation~~"}}},
    {"a comment line inside a continuation is skipped",
     "\"V\"=hex(7):<Line >,\\\n;comment\n    ;another\n  <concatenation~~>",
     {{"V", REG_MULTI_SZ, "Line concatenation~~"}}},
    {"a comment line does not end a continuation: the next value line is swallowed",
     "\"V\"=hex(2):<Line >,\\\n;comment\n\"W\"=\"Test\"\n\"X\"=\"After\"",
     {{"V", {}}, {"W", {}}, {"X", REG_SZ, "After~"}}},
    {"a # line inside a continuation is bad data; the line after it counts",
     "\"V\"=hex(2):<Line >,\\\n#comment\n\"W\"=\"Test\"", {{"V", {}}, {"W", REG_SZ, "Test~"}}},
    {"a comment line ending in a backslash continues nothing", ";comment\\\n\"V\"=\"Value\"",
     {{"V", REG_SZ, "Value~"}}},

    // Continuations
    {"a continued list joins at the comma", "\"V\"=hex:11,22,\\\n  33,44", {{"V", REG_BINARY, "\x11\x22\x33\x44"}}},
    {"blanks may stand between the comma and the backslash", "\"V\"=hex:11,22, \t\\\n\t33",
     {{"V", REG_BINARY, "\x11\x22\x33"}}},
    {"the backslash may follow the type at once", "\"V\"=hex(2):\\\n  <%HOME%~>", {{"V", REG_EXPAND_SZ, "%HOME%~"}}},
    {"a backslash without the comma before it is refused; the next line counts on its own",
     "\"V\"=hex:11,22\\\n\"W\"=\"Test\"", {{"V", {}}, {"W", REG_SZ, "Test~"}}},
    {"without the comma a key line behind is no continuation",
     "\"V\"=hex:11,22\\\n[HKEY_CURRENT_USER\\Software\\Test\\Sub]\n\"W\"=\"Test\"",
     {{"V", {}}, {"W", {}}, {"W", REG_SZ, "Test~", "Software\\Test\\Sub"}}},
    {"with the comma a key line behind is swallowed, and the values after it stay in the key",
     "\"V\"=hex:11,22,\\\n[HKEY_CURRENT_USER\\Software\\Test\\Sub]\n\"W\"=\"Test\"",
     {{"V", {}}, {"W", REG_SZ, "Test~"}, {"W", {}, "", "Software\\Test\\Sub"}}},
    {"a line that is no hex data drops the value and is used up",
     "\"V\"=hex:11,\\\n\"W\"=\"Test\"\n\"X\"=\"After\"", {{"V", {}}, {"W", {}}, {"X", REG_SZ, "After~"}}},
    {"a continued line may not begin with a comma", "\"V\"=hex:11,\\\n  ,22", {{"V", {}}}},
    {"a continued line may not be a lone backslash", "\"V\"=hex:11,\\\n  \\\n  22", {{"V", {}}}},
    {"blank lines inside a continuation are skipped", "\"V\"=hex(7):<Line >,\\\n\n  \t\n  <concatenation~~>",
     {{"V", REG_MULTI_SZ, "Line concatenation~~"}}},
    {"a blank line does not end a continuation: the next value line is swallowed",
     "\"V\"=hex:11,\\\n\n\"W\"=\"Test\"", {{"V", {}}, {"W", {}}}},
    {"a list ending in a comma without a backslash ends there", "\"V\"=hex:11,22,\n  33,44\n\"W\"=dword:1",
     {{"V", REG_BINARY, "\x11\x22"}, {"W", REG_DWORD, "\x01~~~"}}},
    {"a backslash on the file's last line keeps the bytes read", "\"V\"=hex(2):<%PATH%>,\\",
     {{"V", REG_EXPAND_SZ, "%PATH%"}}},
    {"a backslash and blank lines at the file's end keep the bytes read", "\"V\"=hex:11,\\\n\n",
     {{"V", REG_BINARY, "\x11"}}},
    {"a byte has one or two digits", "\"V\"=hex:11,100", {{"V", {}}}},
    {"an empty item is refused", "\"V\"=hex:11,,22", {{"V", {}}}},
    {"a string value does not continue", "\"V\"=\"Test \\\nValue\"", {{"V", {}}}},

    // Deletions
    {"[-key] removes the key with everything below it; its values after it are dropped",
     "[HKEY_CURRENT_USER\\Software\\Test\\A\\B]\n\"V\"=\"x\"\n[HKEY_CURRENT_USER\\Software\\Test\\A]\n\"V\"=\"x\"\n"
     "[-HKEY_CURRENT_USER\\Software\\Test\\A]\n\"W\"=\"x\"",
     {{"V", {}, "", "Software\\Test\\A\\B"}, {"V", {}, "", "Software\\Test\\A"}, {"W", {}}, {"W", {}, "", "Software\\Test\\A"}}},
    {"a removed key named again is a new key",
     "[HKEY_CURRENT_USER\\Software\\Test\\A]\n\"V\"=\"old\"\n\"W\"=\"old\"\n[-hkey_current_user\\software\\TEST\\a]\n"
     "[HKEY_CURRENT_USER\\Software\\Test\\A]\n\"V\"=\"new\"",
     {{"V", REG_SZ, "new~", "Software\\Test\\A"}, {"W", {}, "", "Software\\Test\\A"}}},
    {"removing a sub-key keeps its parent", "[HKEY_CURRENT_USER\\Software\\Test\\A\\B]\n[-HKEY_CURRENT_USER\\Software\\Test\\A\\B]\n"
     "[HKEY_CURRENT_USER\\Software\\Test\\A]\n\"V\"=\"x\"",
     {{"V", REG_SZ, "x~", "Software\\Test\\A"}}},
    {"removing a root empties it", "\"V\"=\"x\"\n[-HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\\Software\\Test\\B]\n\"W\"=\"x\"",
     {{"V", {}}, {"W", REG_SZ, "x~", "Software\\Test\\B"}}},
    {"Name=- removes the value", "\"V\"=\"x\"\n\"V\"=-", {{"V", {}}}},
    {"Name=- with blanks and a comment", "\"V\"=\"x\"\n\"W\"=\"x\"\n\"V\"=  \t-\t ;comment\n\"W\"=- #comment",
     {{"V", {}}, {"W", REG_SZ, "x~"}}},
    {"Name=- followed by more text is refused", "\"V\"=\"x\"\n\"V\"=-\"Test\"", {{"V", REG_SZ, "x~"}}},

    // What the single-byte query gives for each type
    {"REG_SZ text", "\"V\"=\"h\xC3\xA9llo\"", {{"V", REG_SZ, "h\xC3\xA9llo~"}}},
    {"REG_SZ as hex(1)", "\"V\"=hex(1):<1~>", {{"V", REG_SZ, "1~"}}},
    {"REG_EXPAND_SZ as hex(2)", "\"V\"=hex(2):<%PATH%~>", {{"V", REG_EXPAND_SZ, "%PATH%~"}}},
    {"REG_MULTI_SZ as hex(7)", "\"V\"=hex(7):<a~bc~~>", {{"V", REG_MULTI_SZ, "a~bc~~"}}},
    {"text beyond ASCII comes back as UTF-8", "\"V\"=hex(2):<\xC3\x96\xC4\x9F\xF0\x9F\x98\x80~>",
     {{"V", REG_EXPAND_SZ, "\xC3\x96\xC4\x9F\xF0\x9F\x98\x80~"}}},
    {"string data without a final NUL stay as given", "\"V\"=hex(2):<0.5>\n\"W\"=hex(7):<Line>",
     {{"V", REG_EXPAND_SZ, "0.5"}, {"W", REG_MULTI_SZ, "Line"}}},
    {"REG_DWORD is raw", "\"V\"=dword:0000002a\n\"W\"=hex(4):01,00",
     {{"V", REG_DWORD, "\x2a~~~"}, {"W", REG_DWORD, "\x01~"}}},
    {"binary and other types are raw, UTF-16 or not", "\"V\"=hex:56,00,61,00\n\"W\"=hex(100):56,00,00,00",
     {{"V", REG_BINARY, "V~a~"}, {"W", REG_TYPE_100, "V~~~"}}},
};

std::vector<std::uint8_t> bytes_with_nuls(const char* s) { return bytes_of(with_nuls(s)); }

TEST_F(RegistryTest, FilesReadAsTheEditorsImportReadsThem) {
    const struct {
        const char* label;
        std::string_view text;
    } line_ends[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
    for (const auto& r : import_rules) {
        for (const auto e : {encoding::ansi, encoding::unicode}) {
            for (const auto& end : line_ends) {
                SCOPED_TRACE(std::string(r.rule) + (e == encoding::ansi ? ", REGEDIT4, " : ", version 5 UTF-16, ") +
                             end.label);
                write(reg_file_bytes(r.body, e, end.text));
                for (const auto& x : r.expected) {
                    SCOPED_TRACE(std::string(x.key) + " : " + x.name);
                    const hkey key = open(x.key);
                    if (!x.type) {
                        if (key != 0) EXPECT_EQ(query(key, x.name).status, ERROR_FILE_NOT_FOUND);
                    } else if (key == 0) {
                        ADD_FAILURE() << "the key is missing";
                    } else {
                        const auto got = query(key, x.name);
                        EXPECT_EQ(got.status, ERROR_SUCCESS);
                        EXPECT_EQ(got.type, *x.type);
                        EXPECT_EQ(got.bytes, bytes_with_nuls(x.bytes));
                    }
                    if (key != 0) reg_close_key(key);
                }
            }
        }
    }
}

// Where the two formats part: the header decides how string-typed hex data are read, the byte
// order mark how the text is.
TEST_F(RegistryTest, HeaderDecidesHowStringDataAreRead) {
    const std::string utf16_path = testenv::utf16le_hex_list(with_nuls("%PATH%~"));  // 25,00,50,00,...
    const struct {
        const char* label;
        std::string file;
        std::vector<std::uint8_t> expand;  // "V", REG_EXPAND_SZ
    } cases[] = {
        {"version 5 in 8-bit text: the data are UTF-16",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex(2):" + utf16_path + "\n",
         bytes_with_nuls("%PATH%~")},
        {"REGEDIT4 in UTF-16: the data are single-byte",
         testenv::utf16le_with_bom("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex(2):" + utf16_path + "\n"),
         bytes_with_nuls("%~P~A~T~H~%~~~")},
        {"version 5: whole UTF-16 units, an odd last byte dropped, a lone surrogate replaced",
         testenv::utf16le_with_bom("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n"
                                   "\"V\"=hex(2):41,00,00,d8,42,00,00,dc,43\n"),
         {'A', 0xEF, 0xBF, 0xBD, 'B', 0xEF, 0xBF, 0xBD}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write(c.file);
        const hkey key = open("K");
        ASSERT_NE(key, 0u);
        const auto got = query(key, "V");
        EXPECT_EQ(got.type, REG_EXPAND_SZ);
        EXPECT_EQ(got.bytes, c.expand);
        reg_close_key(key);
    }
}

// The converted size counts against the buffer: 200 UTF-16 characters are 400 bytes in the file
// and 201 bytes for the single-byte query.
TEST_F(RegistryTest, ConvertedSizeIsWhatTheBufferMustHold) {
    const std::string text(200, 'x');
    write(testenv::utf16le_with_bom("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n\"V\"=hex(1):" +
                                    testenv::utf16le_hex_list(text + '\0') + "\n"));
    const hkey key = open("K");
    ASSERT_NE(key, 0u);
    std::array<std::uint8_t, 255> buffer{};
    std::uint32_t type = 0;
    std::uint32_t count = 201;
    EXPECT_EQ(reg_query_value(key, "V", type, buffer, count), ERROR_SUCCESS);
    EXPECT_EQ(count, 201u);
    count = 200;
    EXPECT_EQ(reg_query_value(key, "V", type, buffer, count), ERROR_MORE_DATA);
    EXPECT_EQ(count, 201u);
    reg_close_key(key);
}

// The file is parsed once, and again only when it changed; opened keys keep what they read.
TEST_F(RegistryTest, FileIsParsedAgainOnlyWhenItChanged) {
    // A file is only trusted to show its next change by its times once the clock has left the
    // second of its last change (some file systems keep whole seconds).
    auto settle = [&] {
        struct stat st {};
        ASSERT_EQ(::stat(file().c_str(), &st), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (now.tv_sec > st.st_mtim.tv_sec && now.tv_sec > st.st_ctim.tv_sec) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    write("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"one\"\n");
    settle();
    const auto before = reg_parse_count();
    const hkey first = open("K");
    ASSERT_NE(first, 0u);
    hkey again = 0;
    EXPECT_EQ(reg_open_key(HKEY_CURRENT_USER, "K", 0, KEY_READ, again), ERROR_SUCCESS);
    EXPECT_EQ(query(HKEY_CURRENT_USER, "nothing").status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg_parse_count() - before, 1u) << "two opens and a root query, one parse";

    // The same size and the old modification time: the change time still tells.
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    write("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n\"V\"=\"two\"\n");
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
    settle();
    const hkey second = open("K");
    ASSERT_NE(second, 0u);
    EXPECT_EQ(reg_parse_count() - before, 2u);
    EXPECT_EQ(query(first, "V").bytes, bytes_of(std::string_view("one\0", 4)));
    EXPECT_EQ(query(second, "V").bytes, bytes_of(std::string_view("two\0", 4)));
    const hkey third = open("K");
    EXPECT_EQ(reg_parse_count() - before, 2u);
    for (const hkey k : {first, again, second, third}) reg_close_key(k);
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

// Keys nested as deep as a file under the size limit allows are made, found and removed without
// running out of stack.
TEST_F(RegistryTest, DeeplyNestedKeysAreSurvived) {
    std::string path;
    for (int i = 0; i < 1'000'000; ++i) path += "k\\";
    path.pop_back();
    write("REGEDIT4\n[HKEY_CURRENT_USER\\" + path + "]\n\"V\"=\"deep\"\n"
          "[HKEY_CURRENT_USER\\Other\\" + path + "]\n[-HKEY_CURRENT_USER\\Other]\n");
    const hkey key = open(path);
    ASSERT_NE(key, 0u);
    EXPECT_EQ(query(key, "V").bytes, bytes_of(std::string_view("deep\0", 5)));
    reg_close_key(key);
    EXPECT_EQ(open("Other"), 0u);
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
