// Writing .reg files the way the registry editor exports them: UTF-16LE with a byte-order mark
// for "Windows Registry Editor Version 5.00", 8-bit text for REGEDIT4. No X here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace testenv {

// The UTF-8 text as UTF-16LE bytes behind the byte-order mark FF FE.
std::string utf16le_with_bom(std::string_view utf8);

// The UTF-8 text as UTF-16LE code units written as a hex list ("41,00,42,00"), the form a
// version 5 export gives hex(1), hex(2) and hex(7) data.
std::string utf16le_hex_list(std::string_view utf8);

// The bytes as a hex list ("41,42").
std::string hex_list(std::string_view bytes);

}  // namespace testenv
