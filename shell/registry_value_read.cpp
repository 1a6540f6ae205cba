// The registry value reader and the password setting check of the screen-saver shell.
#include <array>
#include <cstdio>

#include "platform/registry.h"
#include "shell/leading_number.h"
#include "shell/password_registry.h"

namespace EkranKoruYordam {

namespace {

constexpr std::int32_t first_root = static_cast<std::int32_t>(plat::HKEY_CLASSES_ROOT);
constexpr std::int32_t last_root = static_cast<std::int32_t>(plat::HKEY_DYN_DATA);

// A whole-numbered float written with at least three digits, zeros in front: 42 -> "042".
std::string three_digits(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%03llu", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

std::string registry_value_read(std::int32_t root_key, std::string_view sub_key,
                                std::string_view value_name) {
    // Compared as signed numbers, only the seven predefined roots pass; an opened key's handle
    // (a positive number) does not.
    if (root_key < first_root || root_key > last_root) return {};

    plat::hkey key = 0;
    if (plat::reg_open_key(static_cast<plat::hkey>(root_key), sub_key, 0, plat::KEY_READ, key) !=
        plat::ERROR_SUCCESS)
        return {};

    std::array<std::uint8_t, 255> buffer;
    buffer.fill(' ');
    std::uint32_t type = plat::REG_NONE;
    std::uint32_t byte_count = buffer.size();
    const auto status = plat::reg_query_value(key, value_name, type, buffer, byte_count);
    std::string text(buffer.begin(), buffer.end());

    std::string result;
    if (status == plat::ERROR_SUCCESS) {
        if (type == plat::REG_DWORD) {
            // Bytes the data lack are still the buffer's spaces. The top byte is added as a
            // float, so the four bytes count unsigned and large values round to the float.
            const std::int32_t low = buffer[0] + 256 * buffer[1] + 65536 * buffer[2];
            const float v = static_cast<float>(low) + 16777216.0f * static_cast<float>(buffer[3]);
            text = three_digits(v);
        }
        // A string's count includes its NUL; a count of 0 has nothing to cut.
        if (byte_count > 0) result = text.substr(0, byte_count - 1);
    }
    plat::reg_close_key(key);
    return result;
}

std::int16_t password_in_use() {
    const auto text = registry_value_read(static_cast<std::int32_t>(plat::HKEY_CURRENT_USER),
                                          "Control Panel\\Desktop", "ScreenSaveUsePassword");
    return leading_number(text) != 0 ? -1 : 0;
}

}  // namespace EkranKoruYordam
