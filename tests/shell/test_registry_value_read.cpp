// registry_value_read and password_in_use over REGEDIT4 files in a temporary XDG_CONFIG_HOME.
#include "shell/password_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/registry.h"
#include "support/env_guard.h"
#include "support/reg_text.h"

namespace fs = std::filesystem;
using EkranKoruYordam::password_in_use;
using EkranKoruYordam::registry_value_read;

namespace {

constexpr std::int32_t as_long(std::uint32_t v) { return static_cast<std::int32_t>(v); }

const std::int32_t current_user = as_long(plat::HKEY_CURRENT_USER);
constexpr const char* desktop = "Control Panel\\Desktop";
constexpr const char* setting = "ScreenSaveUsePassword";

// A hex list of count bytes of value byte.
std::string hex_bytes(std::size_t count, const char* byte) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + std::string(byte);
    return list;
}

class RegistryValueReadTest : public testing::Test {
protected:
    void write(const std::string& text) const {
        const auto file = home_ / "quenmira" / "registry.reg";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }

    // The setting under the current user's desktop key, given as the data part of a value line.
    void write_setting(const std::string& data) const {
        write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"ScreenSaveUsePassword\"=" + data + "\n");
    }

    testenv::private_xdg_home xdg_;
    const fs::path home_ = xdg_.config();  // XDG_CONFIG_HOME
};

TEST_F(RegistryValueReadTest, ScreenSaveUsePasswordTable) {
    const struct {
        std::string data;  // as written in the file
        std::string text;
        std::int16_t in_use;
    } cases[] = {
        {"dword:00000000", "000", 0},
        {"dword:00000001", "001", -1},
        {"dword:0000002a", "042", -1},
        {"dword:000003e8", "100", -1},  // 1000: only its first three digits
        {"dword:0000ffff", "655", -1},
        {"dword:ffffffff", "429", -1},  // counted unsigned
        {"\"0\"", "0", 0},
        {"\"1\"", "1", -1},
        {"\"\"", "", 0},
        {"\"0.5\"", "0.5", -1},  // fractions count
        {"\" 1\"", " 1", -1},
        {"\"yes\"", "yes", 0},
        {"hex(1):31", "", 0},  // a string without its NUL loses its last character
        {"hex(1):31,32", "1", -1},
        {"hex:31,00", "1", -1},
        {"hex(2):31,00,39", std::string("1\0", 2), -1},  // the NUL inside stays
        // REG_DWORD data that are not four bytes: the missing bytes are the buffer's spaces (32),
        // the number goes through a float, and the text is cut to the byte count less one.
        {"hex(4):", "", 0},
        {"hex(4):05", "", 0},
        {"hex(4):01,00", "5", -1},     // 1 + 65536*32 + 16777216*32 = 538968065 -> "538968064"
        {"hex(4):2a,00,00", "53", -1},  // 42 + 16777216*32
        {"hex(4):01,00,00,00,00", "001", -1},
        {"hex(4):01,00,00,01," + hex_bytes(6, "00"), "16777216", -1},     // 16777217 as a float
        {"hex(4):ff,ff,ff,ff," + hex_bytes(7, "00"), "4294967296", -1},   // 4294967295 as a float
        {"hex(4):01,00,00,00,00,00,00,00,00,00,00,00", "001", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        write_setting(c.data);
        EXPECT_EQ(registry_value_read(current_user, desktop, setting), c.text);
        EXPECT_EQ(password_in_use(), c.in_use);
    }
}

// As the registry editor exports the key by default: UTF-16LE with a byte-order mark, where
// string types are held as UTF-16 and the single-byte query gives them as single-byte text.
TEST_F(RegistryValueReadTest, ScreenSaveUsePasswordFromAVersion5Export) {
    using testenv::utf16le_hex_list;
    const struct {
        std::string data;  // as the export writes it
        std::string text;
        std::int16_t in_use;
    } cases[] = {
        {"\"1\"", "1", -1},
        {"\"0\"", "0", 0},
        {"dword:00000001", "001", -1},
        {"dword:00000000", "000", 0},
        {"hex(2):" + utf16le_hex_list(std::string("0.5\0", 4)), "0.5", -1},  // REG_EXPAND_SZ
        {"hex(2):" + utf16le_hex_list(std::string("0\0", 2)), "0", 0},
        {"hex(7):" + utf16le_hex_list(std::string("1\0\0", 3)), std::string("1\0", 2), -1},  // REG_MULTI_SZ
        {"hex(7):" + utf16le_hex_list(std::string("0\0\0", 3)), std::string("0\0", 2), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        write(testenv::utf16le_with_bom("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
                                        "\"ScreenSaveUsePassword\"=" + c.data + "\r\n\r\n"));
        EXPECT_EQ(registry_value_read(current_user, desktop, setting), c.text);
        EXPECT_EQ(password_in_use(), c.in_use);
    }
}

TEST_F(RegistryValueReadTest, MissingSettingIsEmptyAndFalse) {
    EXPECT_EQ(registry_value_read(current_user, desktop, setting), "");  // no file at all
    EXPECT_EQ(password_in_use(), 0);
    write("REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Other\"=\"1\"\n");
    EXPECT_EQ(registry_value_read(current_user, desktop, setting), "");
    EXPECT_EQ(password_in_use(), 0);
    write("REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n\"ScreenSaveUsePassword\"=\"1\"\n");
    EXPECT_EQ(registry_value_read(current_user, desktop, setting), "");
    EXPECT_EQ(password_in_use(), 0);
}

TEST_F(RegistryValueReadTest, DataUpTo255BytesAreRead) {
    const struct {
        std::string data;
        std::string text;
    } cases[] = {
        {"\"" + std::string(254, 'x') + "\"", std::string(254, 'x')},  // 255 bytes with the NUL
        {"\"" + std::string(255, 'x') + "\"", ""},                     // 256
        {"hex:" + hex_bytes(255, "41"), std::string(254, 'A')},
        {"hex:" + hex_bytes(256, "41"), ""},
        {"hex:" + hex_bytes(1000, "41"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.size());
        write_setting(c.data);
        EXPECT_EQ(registry_value_read(current_user, desktop, setting), c.text);
    }
}

TEST_F(RegistryValueReadTest, EveryPredefinedRootPassesTheGuard) {
    const struct {
        const char* name;
        std::uint32_t root;
    } roots[] = {
        {"HKEY_CLASSES_ROOT", plat::HKEY_CLASSES_ROOT},         {"HKEY_CURRENT_USER", plat::HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", plat::HKEY_LOCAL_MACHINE},       {"HKEY_USERS", plat::HKEY_USERS},
        {"HKEY_PERFORMANCE_DATA", plat::HKEY_PERFORMANCE_DATA}, {"HKEY_CURRENT_CONFIG", plat::HKEY_CURRENT_CONFIG},
        {"HKEY_DYN_DATA", plat::HKEY_DYN_DATA},
    };
    for (const auto& r : roots) {
        SCOPED_TRACE(r.name);
        write(std::string("REGEDIT4\n[") + r.name + "\\Some\\Key]\n\"Value\"=\"ok\"\n");
        const auto before = plat::reg_call_count();
        EXPECT_EQ(registry_value_read(as_long(r.root), "Some\\Key", "Value"), "ok");
        EXPECT_EQ(plat::reg_call_count() - before, 3u);  // open, query, close
    }
}

TEST_F(RegistryValueReadTest, OtherRootKeysMakeNoRegistryCall) {
    write_setting("\"1\"");
    plat::hkey opened = 0;
    ASSERT_EQ(plat::reg_open_key(plat::HKEY_CURRENT_USER, desktop, 0, plat::KEY_READ, opened), plat::ERROR_SUCCESS);
    // An opened key's handle is a real key of the layer, yet no root.
    const std::int32_t refused[] = {0, 1, as_long(opened), 0x7FFFFFFF, as_long(0x80000007), as_long(0x90000000), -1};
    for (const auto root : refused) {
        SCOPED_TRACE(root);
        const auto before = plat::reg_call_count();
        EXPECT_EQ(registry_value_read(root, root == as_long(opened) ? "" : desktop, setting), "");
        EXPECT_EQ(plat::reg_call_count(), before);
    }
    plat::reg_close_key(opened);
}

TEST_F(RegistryValueReadTest, KeyIsClosedOnlyAfterASuccessfulOpen) {
    write_setting("\"" + std::string(300, '1') + "\"");
    struct {
        const char* label;
        const char* sub_key;
        const char* value;
        std::uint64_t calls;
    } cases[] = {
        {"missing sub-key: open only", "Control Panel\\Nowhere", setting, 1},
        {"missing value: open, query, close", desktop, "Nothing", 3},
        {"data too long: open, query, close", desktop, setting, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto before = plat::reg_call_count();
        EXPECT_EQ(registry_value_read(current_user, c.sub_key, c.value), "");
        EXPECT_EQ(plat::reg_call_count() - before, c.calls);
    }
}

}  // namespace
