// The registry file's text read the way the registry editor's import reads a .reg file, into a
// tree of keys holding each value as the single-byte ("A") query returns it. No X, no files:
// the caller hands in the file's bytes.
//
// Encodings: UTF-16LE with a byte-order mark, or 8-bit text (the layer's ANSI, UTF-8; a UTF-8
// byte-order mark is skipped). The header line decides how string-typed hex data are read:
//   "REGEDIT4"                               hex(1), hex(2), hex(7) bytes are single-byte text,
//                                            kept exactly as given (no terminator is added);
//   "Windows Registry Editor Version 5.00"   those bytes are UTF-16LE, and come back as UTF-8
//                                            (whole code units; a lone surrogate becomes U+FFFD).
// Lines end with CR LF, LF or CR.
//
// Lines, after leading blanks:
//   [HKEY_...\Path]       a key (and every key above it); [-HKEY_...\Path] removes the key with
//                         everything below it, and the values that follow it are dropped
//   "Name"=... / @=...    a value of the current key: "text", dword:1 to 8 hex digits,
//                         hex:.., hex(N):.. (N up to 8 hex digits), or - to remove the value
//   ;...                  a comment; a value line may end with blanks and a ;comment too
// A hex list goes on to the next line after ",\" (the comma is required; blanks and a ;comment
// may follow the backslash). Inside such a continuation, blank lines and ; comment lines are
// skipped, and whatever line comes next is read as hex data: if it is not, the value is dropped
// (that line included). A continuation still open at the end of the file keeps the bytes read.
// A malformed line is dropped and the rest still counts.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"

namespace plat::reg_file {

struct value {
    std::uint32_t type = REG_NONE;
    std::vector<std::uint8_t> data;
};

struct key {
    key() = default;
    key(const key&) = delete;
    key& operator=(const key&) = delete;
    // Iterative: a file may nest keys deeper than the stack would take.
    ~key();

    std::unordered_map<std::string, std::unique_ptr<key>> children;  // by lower-case name
    std::unordered_map<std::string, value> values;                  // by lower-case name
};

// The seven predefined roots and what the file put below them.
class hive {
public:
    // The key at path (backslash-separated, case and empty parts ignored) below a predefined
    // root; nullptr when there is none. An empty path is the root itself.
    const key* find(hkey root, std::string_view path) const;

    key& root(hkey r) { return roots_[r - HKEY_CLASSES_ROOT]; }
    const key& root(hkey r) const { return roots_[r - HKEY_CLASSES_ROOT]; }

private:
    std::array<key, HKEY_DYN_DATA - HKEY_CLASSES_ROOT + 1> roots_;
};

struct problem {
    std::size_t line = 0;
    std::string what;
};

struct parse_result {
    hive tree;
    std::optional<problem> first_problem;  // the first line that was not used, if any
};

// The file's bytes as the import reads them. Time and memory grow linearly with the size.
std::unique_ptr<parse_result> parse(std::string_view bytes);

// Lower-case ASCII, the way key paths and value names are compared.
std::string lower(std::string_view s);

}  // namespace plat::reg_file
