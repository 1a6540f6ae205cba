#include "support/reg_text.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace testenv {
namespace {

std::vector<std::uint16_t> utf16_units(std::string_view utf8) {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > utf8.size()) throw std::invalid_argument("truncated UTF-8");
        std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(cp));
        }
    }
    return units;
}

}  // namespace

std::string utf16le_with_bom(std::string_view utf8) {
    std::string out = "\xFF\xFE";
    for (const auto u : utf16_units(utf8)) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::string utf16le_hex_list(std::string_view utf8) {
    std::string bytes;
    for (const auto u : utf16_units(utf8)) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return hex_list(bytes);
}

std::string hex_list(std::string_view bytes) {
    std::string list;
    for (const char c : bytes) {
        char item[4];
        std::snprintf(item, sizeof item, "%02x", static_cast<unsigned char>(c));
        if (!list.empty()) list += ',';
        list += item;
    }
    return list;
}

}  // namespace testenv
