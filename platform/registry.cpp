// Read-only registry over the per-user REGEDIT4 file; see registry.h for the format accepted.
// Hand-written reader: no packaged library reads this format.
#include "platform/registry.h"

#include "platform/user_dirs.h"
#include "platform/x11_context.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

namespace fs = std::filesystem;

// The file is a handful of lines; the limit only keeps a wrong file from eating memory.
constexpr std::size_t max_file_size = std::size_t{16} << 20;

struct reg_value {
    std::uint32_t type = REG_NONE;
    std::vector<std::uint8_t> data;
};

using value_map = std::map<std::string, reg_value>;                // by lower-case name
using hive = std::map<std::pair<hkey, std::string>, value_map>;   // by root and lower-case path

struct open_key {
    hkey root;
    std::string path;
    value_map values;  // as they were at the open
};

}  // namespace

struct registry_state {
    std::uint64_t calls = 0;
    std::map<hkey, open_key> keys;
    hkey next_handle = 1;
    bool reported = false;  // one complaint per process is enough
};

namespace {

// The registry's open keys live in the layer's context; the registry needs no display.
registry_state& state() {
    auto& c = x11::run_time();
    if (!c.registry) c.registry = std::make_shared<registry_state>();
    return *c.registry;
}

void report(const fs::path& file, std::size_t line, const char* what) {
    auto& s = state();
    if (s.reported) return;
    s.reported = true;
    if (line > 0)
        std::fprintf(stderr, "quenmira: %s:%zu: %s\n", file.c_str(), line, what);
    else
        std::fprintf(stderr, "quenmira: %s: %s\n", file.c_str(), what);
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Lower case, backslash-separated, empty components dropped ("A\\b\" and "a\b" are one key).
std::string normalise_path(std::string_view path) {
    std::string out;
    while (!path.empty()) {
        const auto cut = path.find('\\');
        const auto part = path.substr(0, cut);
        if (!part.empty()) {
            if (!out.empty()) out += '\\';
            out += lower(part);
        }
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return out;
}

std::string join_path(const std::string& parent, const std::string& child) {
    if (parent.empty()) return child;
    if (child.empty()) return parent;
    return parent + '\\' + child;
}

bool is_root(hkey key) { return key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA; }

std::optional<hkey> root_by_name(std::string_view name) {
    static constexpr std::pair<std::string_view, hkey> names[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},   {"HKCU", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKLM", HKEY_LOCAL_MACHINE},
        {"HKEY_USERS", HKEY_USERS},                 {"HKU", HKEY_USERS},
        {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {"HKCC", HKEY_CURRENT_CONFIG},
        {"HKEY_DYN_DATA", HKEY_DYN_DATA},
    };
    for (const auto& [n, key] : names)
        if (iequals(n, name)) return key;
    return std::nullopt;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// 1 to max_digits hexadecimal digits, nothing else.
std::optional<std::uint32_t> parse_hex_number(std::string_view s, std::size_t max_digits) {
    if (s.empty() || s.size() > max_digits) return std::nullopt;
    std::uint32_t v = 0;
    for (const char c : s) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

// A quoted text starting at s[pos] with the escapes \\ and \"; pos ends behind the closing quote.
bool parse_quoted(std::string_view s, std::size_t& pos, std::string& out) {
    if (pos >= s.size() || s[pos] != '"') return false;
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (pos + 1 >= s.size() || (s[pos + 1] != '\\' && s[pos + 1] != '"')) return false;
            out += s[++pos];
        } else {
            out += c;
        }
    }
    return false;
}

// "01, 02,ff" -> bytes; an empty list and one trailing comma are accepted.
std::optional<std::vector<std::uint8_t>> parse_hex_list(std::string_view s) {
    std::vector<std::uint8_t> bytes;
    s = trim(s);
    while (!s.empty()) {
        const auto cut = s.find(',');
        const auto item = trim(s.substr(0, cut));
        const auto byte = parse_hex_number(item, 2);
        if (!byte) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        if (cut == std::string_view::npos) break;
        s = trim(s.substr(cut + 1));
    }
    return bytes;
}

enum class data_kind { value, deletion, malformed };

// The text after '=': a string, dword:, hex:, hex(N): or '-'.
data_kind parse_data(std::string_view text, reg_value& out) {
    text = trim(text);
    if (text == "-") return data_kind::deletion;
    if (!text.empty() && text.front() == '"') {
        std::string s;
        std::size_t pos = 0;
        if (!parse_quoted(text, pos, s) || !trim(text.substr(pos)).empty()) return data_kind::malformed;
        out.type = REG_SZ;
        out.data.assign(s.begin(), s.end());
        out.data.push_back(0);
        return data_kind::value;
    }
    if (istarts_with(text, "dword:")) {
        const auto v = parse_hex_number(trim(text.substr(6)), 8);
        if (!v) return data_kind::malformed;
        out.type = REG_DWORD;
        out.data = {static_cast<std::uint8_t>(*v), static_cast<std::uint8_t>(*v >> 8),
                    static_cast<std::uint8_t>(*v >> 16), static_cast<std::uint8_t>(*v >> 24)};
        return data_kind::value;
    }
    if (istarts_with(text, "hex")) {
        text.remove_prefix(3);
        std::uint32_t type = REG_BINARY;
        if (!text.empty() && text.front() == '(') {
            const auto close = text.find(')');
            if (close == std::string_view::npos) return data_kind::malformed;
            const auto t = parse_hex_number(trim(text.substr(1, close - 1)), 8);
            if (!t) return data_kind::malformed;
            type = *t;
            text.remove_prefix(close + 1);
        }
        if (text.empty() || text.front() != ':') return data_kind::malformed;
        auto bytes = parse_hex_list(text.substr(1));
        if (!bytes) return data_kind::malformed;
        out.type = type;
        out.data = std::move(*bytes);
        return data_kind::value;
    }
    return data_kind::malformed;
}

std::string utf16le_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The file's text as UTF-8, or nothing when there is no file or it cannot be used (reported).
std::optional<std::string> read_registry_file(const fs::path& file) {
    // O_NONBLOCK: a FIFO put in the file's place must not hang the program.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) report(file, 0, "cannot be read, ignored");
        return std::nullopt;
    }
    struct fd_closer {
        int fd;
        ~fd_closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        report(file, 0, "not a regular file, ignored");
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_file_size) {
        report(file, 0, "larger than 16 MiB, ignored");
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (text.size() > max_file_size) {  // grew after the size check
                report(file, 0, "larger than 16 MiB, ignored");
                return std::nullopt;
            }
            text.resize(std::min(text.size() * 2, max_file_size + 1));
        }
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            report(file, 0, "cannot be read, ignored");
            return std::nullopt;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);

    if (text.starts_with("\xFF\xFE")) return utf16le_to_utf8(std::string_view(text).substr(2));
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

class reg_parser {
public:
    reg_parser(const fs::path& file, std::string_view text) : file_(file), text_(text) {}

    hive parse() {
        const auto header = trim(next_line());
        if (header != "REGEDIT4" && header != "Windows Registry Editor Version 5.00") {
            report(file_, 1, "does not start with REGEDIT4, file ignored");
            return {};
        }
        while (pos_ < text_.size()) {
            const auto line = trim(next_line());
            if (line.empty() || line.front() == ';') continue;
            if (line.front() == '[')
                section(line);
            else if (line.front() == '"' || line.front() == '@')
                value(line);
            else
                report(file_, line_no_, "malformed line, ignored");
        }
        return std::move(hive_);
    }

private:
    std::string_view next_line() {
        const auto end = std::min(text_.find('\n', pos_), text_.size());
        auto line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++line_no_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    void section(std::string_view line) {
        // Until the next section, values belong to this one, or are dropped when it is unusable.
        current_ = nullptr;
        in_key_ = true;
        if (line.size() < 2 || line.back() != ']') {
            report(file_, line_no_, "malformed key line, ignored");
            return;
        }
        auto name = line.substr(1, line.size() - 2);
        const bool deletion = !name.empty() && name.front() == '-';
        if (deletion) name.remove_prefix(1);
        const auto cut = name.find('\\');
        const auto root = root_by_name(name.substr(0, cut));
        if (!root) {
            report(file_, line_no_, "unknown root key, section ignored");
            return;
        }
        const auto path =
            cut == std::string_view::npos ? std::string() : normalise_path(name.substr(cut + 1));
        if (deletion) {
            // The key and everything below it, as named so far; its values are dropped.
            if (path.empty()) {
                std::erase_if(hive_, [&](const auto& entry) { return entry.first.first == *root; });
            } else {
                hive_.erase({*root, path});
                const auto prefix = path + '\\';
                auto it = hive_.lower_bound({*root, prefix});
                while (it != hive_.end() && it->first.first == *root && it->first.second.starts_with(prefix))
                    it = hive_.erase(it);
            }
            return;
        }
        current_ = &hive_[{*root, path}];
    }

    void value(std::string_view line) {
        const auto first_line = line_no_;
        std::string name;
        std::size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;
        } else if (!parse_quoted(line, pos, name)) {
            report(file_, first_line, "malformed value line, ignored");
            return;
        }
        auto rest = trim(line.substr(pos));
        if (rest.empty() || rest.front() != '=') {
            report(file_, first_line, "malformed value line, ignored");
            return;
        }
        rest = trim(rest.substr(1));

        // Hex lists go on over lines that end in a backslash.
        std::string joined;
        if (istarts_with(rest, "hex") && !rest.empty() && rest.back() == '\\') {
            joined.assign(rest);
            while (!joined.empty() && joined.back() == '\\' && pos_ < text_.size()) {
                joined.pop_back();
                joined += trim(next_line());
            }
            rest = joined;
        }

        reg_value v;
        const auto kind = parse_data(rest, v);
        if (kind == data_kind::malformed) {
            report(file_, first_line, "malformed value line, ignored");
            return;
        }
        if (!in_key_) {
            report(file_, first_line, "value outside any key, ignored");
            return;
        }
        if (current_ == nullptr) return;  // under a deleted or unknown key
        if (kind == data_kind::deletion)
            current_->erase(lower(name));
        else
            (*current_)[lower(name)] = std::move(v);
    }

    const fs::path& file_;
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_no_ = 0;
    hive hive_;
    value_map* current_ = nullptr;
    bool in_key_ = false;
};

hive load_hive() {
    const auto file = registry_file_path();
    const auto text = read_registry_file(file);
    if (!text) return {};
    return reg_parser(file, *text).parse();
}

bool key_exists(const hive& h, hkey root, const std::string& path) {
    if (path.empty() || h.contains({root, path})) return true;
    const auto prefix = path + '\\';
    const auto it = h.lower_bound({root, prefix});
    return it != h.end() && it->first.first == root && it->first.second.starts_with(prefix);
}

hkey new_handle(registry_state& s) {
    for (;;) {
        if (s.next_handle == 0 || s.next_handle >= HKEY_CLASSES_ROOT) s.next_handle = 1;
        const hkey h = s.next_handle++;
        if (!s.keys.contains(h)) return h;
    }
}

}  // namespace

fs::path registry_file_path() { return xdg_config_home() / "quenmira" / "registry.reg"; }

std::int32_t reg_open_key(hkey root, std::string_view sub_key, std::uint32_t /*options*/,
                          std::uint32_t /*access*/, hkey& result) {
    auto& s = state();
    ++s.calls;
    result = 0;

    hkey base_root = root;
    std::string base_path;
    if (!is_root(root)) {
        const auto parent = s.keys.find(root);
        if (parent == s.keys.end()) return ERROR_INVALID_HANDLE;
        base_root = parent->second.root;
        base_path = parent->second.path;
    }
    auto path = join_path(base_path, normalise_path(sub_key));

    auto h = load_hive();
    if (!key_exists(h, base_root, path)) return ERROR_FILE_NOT_FOUND;

    open_key key{base_root, std::move(path), {}};
    if (const auto it = h.find({key.root, key.path}); it != h.end()) key.values = std::move(it->second);
    result = new_handle(s);
    s.keys.emplace(result, std::move(key));
    return ERROR_SUCCESS;
}

std::int32_t reg_query_value(hkey key, std::string_view value_name, std::uint32_t& type,
                             std::span<std::uint8_t> data, std::uint32_t& byte_count) {
    auto& s = state();
    ++s.calls;

    const value_map* values = nullptr;
    value_map root_values;
    if (is_root(key)) {
        // Rarely asked: read the root's own values afresh.
        auto h = load_hive();
        if (const auto it = h.find({key, std::string()}); it != h.end()) root_values = std::move(it->second);
        values = &root_values;
    } else if (const auto it = s.keys.find(key); it != s.keys.end()) {
        values = &it->second.values;
    } else {
        return ERROR_INVALID_HANDLE;
    }

    const auto it = values->find(lower(value_name));
    if (it == values->end()) return ERROR_FILE_NOT_FOUND;
    const auto& v = it->second;
    type = v.type;
    const std::size_t room = std::min<std::size_t>(byte_count, data.size());
    const auto size = static_cast<std::uint32_t>(v.data.size());
    byte_count = size;
    if (v.data.size() > room) return ERROR_MORE_DATA;
    std::copy(v.data.begin(), v.data.end(), data.begin());
    return ERROR_SUCCESS;
}

std::int32_t reg_close_key(hkey key) {
    auto& s = state();
    ++s.calls;
    if (is_root(key)) return ERROR_SUCCESS;
    return s.keys.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

std::uint64_t reg_call_count() { return state().calls; }

}  // namespace plat
