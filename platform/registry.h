// Read-only registry over a per-user .reg file, as the registry editor exports it:
// $XDG_CONFIG_HOME/quenmira/registry.reg (default ~/.config/quenmira/registry.reg).
//
// Offers opening a key, reading one value and closing the key, with the status results the
// program relies on (0 success, 2 missing, 6 bad handle, 234 data too long). The program never
// writes the file, so there is no writing, enumeration, security or notification here.
//
// The file is read the way the editor's import reads it (reg_file.h has the rules): REGEDIT4 or
// "Windows Registry Editor Version 5.00", UTF-16LE with a byte-order mark or 8-bit (UTF-8) text.
// Values come back as the single-byte query returns them: string types held as UTF-16 in a
// version 5 file come back as UTF-8 with the byte count of the converted data; everything else
// comes back as given. Key paths and value names compare without regard to ASCII case; HKCR,
// HKCU, HKLM, HKU and HKCC are accepted for the root names.
//
// The file is parsed once and again only after it changed (device, inode, size, modification
// and change times), with the path taken from the environment at each open; an opened key keeps
// the values it had when it was opened.
//
// A malformed line is skipped and the rest still counts; the first problem found in the process
// is reported in one line on standard error (file and line number), later ones are not. Files
// larger than 16 MiB, or that are not regular files, count as an empty registry (reported too).
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace plat {

using hkey = std::uint32_t;

inline constexpr hkey HKEY_CLASSES_ROOT = 0x80000000, HKEY_CURRENT_USER = 0x80000001,
                      HKEY_LOCAL_MACHINE = 0x80000002, HKEY_USERS = 0x80000003,
                      HKEY_PERFORMANCE_DATA = 0x80000004, HKEY_CURRENT_CONFIG = 0x80000005,
                      HKEY_DYN_DATA = 0x80000006;

inline constexpr std::uint32_t REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3,
                               REG_DWORD = 4, REG_MULTI_SZ = 7, KEY_READ = 0x20019;

inline constexpr std::int32_t ERROR_SUCCESS = 0, ERROR_FILE_NOT_FOUND = 2, ERROR_INVALID_HANDLE = 6,
                              ERROR_MORE_DATA = 234;

// Where the registry file is looked for right now.
std::filesystem::path registry_file_path();

// Opens sub_key below root (a predefined root or a key opened before). An empty sub_key opens
// root itself; a key exists when a section names it or one of its sub-keys. On success result is
// a new handle (a small positive number); on failure it is 0. options and access are accepted
// as given; every key is read-only anyway.
std::int32_t reg_open_key(hkey root, std::string_view sub_key, std::uint32_t options,
                          std::uint32_t access, hkey& result);

// Reads the value value_name ("" for the default value) of an open key or a predefined root.
// byte_count in: the buffer size (at most data.size() is used); out: the size of the value's data.
// Data longer than the buffer give 234 and leave the buffer untouched; type is set in both cases.
std::int32_t reg_query_value(hkey key, std::string_view value_name, std::uint32_t& type,
                             std::span<std::uint8_t> data, std::uint32_t& byte_count);

// Closes an opened key; closing a predefined root succeeds and does nothing; anything else is 6.
std::int32_t reg_close_key(hkey key);

// How many calls of reg_open_key, reg_query_value and reg_close_key the process has made.
std::uint64_t reg_call_count();

// How many times the process has parsed the registry file.
std::uint64_t reg_parse_count();

}  // namespace plat
