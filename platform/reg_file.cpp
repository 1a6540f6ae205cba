// Reading a .reg file's text into keys and values; see reg_file.h for the rules.
// Hand-written: no packaged library reads this format.
#include "platform/reg_file.h"

#include <utility>

namespace plat::reg_file {
namespace {

constexpr std::string_view header_ansi = "REGEDIT4";
constexpr std::string_view header_unicode = "Windows Registry Editor Version 5.00";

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

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = skip_blanks(s);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// What may stand behind a value's data: blanks, then nothing or a ;comment.
bool only_comment_left(std::string_view s) {
    s = skip_blanks(s);
    return s.empty() || s.front() == ';';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Up to max_digits hexadecimal digits at the start of s (at least one); s moves behind them.
// More digits than max_digits make it fail.
std::optional<std::uint32_t> take_hex_number(std::string_view& s, std::size_t max_digits) {
    std::uint32_t v = 0;
    std::size_t n = 0;
    while (n < s.size() && hex_digit(s[n]) >= 0) {
        if (++n > max_digits) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(hex_digit(s[n - 1]));
    }
    if (n == 0) return std::nullopt;
    s.remove_prefix(n);
    return v;
}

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

// Calls f with each non-empty part of a backslash-separated path.
template <typename F>
void for_each_part(std::string_view path, F&& f) {
    while (!path.empty()) {
        const auto cut = path.find('\\');
        const auto part = path.substr(0, cut);
        if (!part.empty()) f(part);
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
}

void append_utf8(std::string& out, std::uint32_t cp) {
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

// UTF-16LE to UTF-8, whole code units only (an odd last byte is dropped); a surrogate without
// its partner becomes U+FFFD.
template <typename Byte>
std::string utf16le_to_utf8(const Byte* bytes, std::size_t size) {
    std::string out;
    out.reserve(size);
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < size && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        append_utf8(out, cp);
    }
    return out;
}

bool is_string_type(std::uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// A quoted text at the start of s with the escapes \\ and \"; s moves behind the closing quote.
bool take_quoted(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"') return false;
    for (std::size_t pos = 1; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            s.remove_prefix(pos + 1);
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

enum class hex_line_end { done, continued, bad };

// The bytes of one line of a hex list. The value's own line may be empty or hold only the
// continuation mark; a continued line must begin with a byte. Each byte is one or two digits;
// bytes are separated by commas; the list may end with one comma, and a backslash after the
// last comma continues it on the next line.
hex_line_end hex_line(std::string_view s, bool own_line, std::vector<std::uint8_t>& out) {
    s = skip_blanks(s);
    if (own_line) {
        if (only_comment_left(s)) return hex_line_end::done;
        if (s.front() == '\\') return only_comment_left(s.substr(1)) ? hex_line_end::continued : hex_line_end::bad;
    }
    for (;;) {
        const auto byte = take_hex_number(s, 2);
        if (!byte) return hex_line_end::bad;
        out.push_back(static_cast<std::uint8_t>(*byte));
        s = skip_blanks(s);
        if (only_comment_left(s)) return hex_line_end::done;
        if (s.front() != ',') return hex_line_end::bad;  // a backslash right after a byte too
        s = skip_blanks(s.substr(1));
        if (only_comment_left(s)) return hex_line_end::done;
        if (s.front() == '\\') return only_comment_left(s.substr(1)) ? hex_line_end::continued : hex_line_end::bad;
    }
}

class parser {
public:
    explicit parser(std::string_view text, parse_result& result) : text_(text), result_(result) {}

    void run() {
        std::string_view line;
        if (!next_line(line)) {
            complain(1, "does not start with REGEDIT4, file ignored");
            return;
        }
        const auto header = trim(line);
        if (header == header_unicode) {
            unicode_ = true;
        } else if (header != header_ansi) {
            complain(1, "does not start with REGEDIT4, file ignored");
            return;
        }
        while (next_line(line)) {
            line = skip_blanks(line);
            if (line.empty() || line.front() == ';') continue;
            if (line.front() == '[')
                section(line);
            else if (line.front() == '"' || line.front() == '@')
                value_line(line);
            else
                complain(line_no_, "malformed line, ignored");
        }
    }

private:
    // The next line without its end (CR LF, LF or CR); false at the end of the text.
    bool next_line(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
        line = text_.substr(pos_, end - pos_);
        pos_ = end;
        if (pos_ < text_.size()) {
            if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
            ++pos_;
        }
        ++line_no_;
        return true;
    }

    void complain(std::size_t line, const char* what) {
        if (!result_.first_problem) result_.first_problem = problem{line, what};
    }

    void section(std::string_view line) {
        // Until the next section, values belong to this key, or are dropped when it is unusable.
        current_ = nullptr;
        in_key_ = true;
        line = trim(line);
        if (line.size() < 2 || line.back() != ']') {
            complain(line_no_, "malformed key line, ignored");
            return;
        }
        auto name = line.substr(1, line.size() - 2);
        const bool deletion = !name.empty() && name.front() == '-';
        if (deletion) name.remove_prefix(1);
        const auto cut = name.find('\\');
        const auto root = root_by_name(name.substr(0, cut));
        if (!root) {
            complain(line_no_, "unknown root key, section ignored");
            return;
        }
        const auto path = cut == std::string_view::npos ? std::string_view() : name.substr(cut + 1);
        if (deletion)
            remove_key(*root, path);
        else
            current_ = &make_key(*root, path);
    }

    key& make_key(hkey root, std::string_view path) {
        key* k = &result_.tree.root(root);
        for_each_part(path, [&](std::string_view part) {
            auto& child = k->children[lower(part)];
            if (!child) child = std::make_unique<key>();
            k = child.get();
        });
        return *k;
    }

    // The key and everything below it; the parent keeps its place. The root itself can only be
    // emptied.
    void remove_key(hkey root, std::string_view path) {
        key* parent = nullptr;
        key* k = &result_.tree.root(root);
        std::string last;
        for_each_part(path, [&](std::string_view part) {
            if (k == nullptr) return;
            parent = k;
            last = lower(part);
            const auto it = k->children.find(last);
            k = it == k->children.end() ? nullptr : it->second.get();
        });
        if (k == nullptr) return;
        if (parent == nullptr) {
            // Swapped out, not cleared: clearing walks every bucket the root ever grew.
            decltype(k->children)().swap(k->children);
            decltype(k->values)().swap(k->values);
        } else {
            parent->children.erase(last);
        }
    }

    void value_line(std::string_view line) {
        const auto first_line = line_no_;
        std::string name;
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (!take_quoted(line, name)) {
            complain(first_line, "malformed value line, ignored");
            return;
        }
        line = skip_blanks(line);
        if (line.empty() || line.front() != '=') {
            complain(first_line, "malformed value line, ignored");
            return;
        }
        line = skip_blanks(line.substr(1));

        value v;
        bool remove = false;
        if (!data(line, v, remove)) {
            complain(first_line, "malformed value line, ignored");
            return;
        }
        if (!in_key_) {
            complain(first_line, "value outside any key, ignored");
            return;
        }
        if (current_ == nullptr) return;  // under a removed or unknown key
        if (remove)
            current_->values.erase(lower(name));
        else
            current_->values.insert_or_assign(lower(name), std::move(v));
    }

    // The text after '=' (and the lines a hex list continues on): false when it is malformed.
    bool data(std::string_view s, value& v, bool& remove) {
        if (s.empty()) return false;
        if (s.front() == '-') {
            remove = true;
            return only_comment_left(s.substr(1));
        }
        if (s.front() == '"') {
            std::string text;
            if (!take_quoted(s, text) || !only_comment_left(s)) return false;
            v.type = REG_SZ;
            v.data.assign(text.begin(), text.end());
            v.data.push_back(0);
            return true;
        }
        if (istarts_with(s, "dword:")) {
            s = skip_blanks(s.substr(6));
            const auto n = take_hex_number(s, 8);
            if (!n || !only_comment_left(s)) return false;
            v.type = REG_DWORD;
            v.data = {static_cast<std::uint8_t>(*n), static_cast<std::uint8_t>(*n >> 8),
                      static_cast<std::uint8_t>(*n >> 16), static_cast<std::uint8_t>(*n >> 24)};
            return true;
        }
        if (istarts_with(s, "hex")) return hex_data(s.substr(3), v);
        return false;
    }

    bool hex_data(std::string_view s, value& v) {
        v.type = REG_BINARY;
        if (!s.empty() && s.front() == '(') {
            const auto close = s.find(')');
            if (close == std::string_view::npos) return false;
            auto inside = trim(s.substr(1, close - 1));
            const auto t = take_hex_number(inside, 8);
            if (!t || !inside.empty()) return false;
            v.type = *t;
            s.remove_prefix(close + 1);
        }
        if (s.empty() || s.front() != ':') return false;

        auto end = hex_line(s.substr(1), true, v.data);
        std::string_view line;
        while (end == hex_line_end::continued) {
            if (!next_line(line)) break;  // the file ends inside the list: what was read counts
            line = skip_blanks(line);
            if (line.empty() || line.front() == ';') continue;
            end = hex_line(line, false, v.data);
        }
        if (end == hex_line_end::bad) return false;

        // The version 5 format holds string types as UTF-16; the A query gives them single-byte.
        if (unicode_ && is_string_type(v.type)) {
            const auto text = utf16le_to_utf8(v.data.data(), v.data.size());
            v.data.assign(text.begin(), text.end());
        }
        return true;
    }

    std::string_view text_;
    parse_result& result_;
    std::size_t pos_ = 0;
    std::size_t line_no_ = 0;
    bool unicode_ = false;
    key* current_ = nullptr;
    bool in_key_ = false;
};

}  // namespace

key::~key() {
    std::vector<std::unique_ptr<key>> doomed;
    for (auto& [name, child] : children) doomed.push_back(std::move(child));
    children.clear();
    while (!doomed.empty()) {
        auto k = std::move(doomed.back());
        doomed.pop_back();
        for (auto& [name, child] : k->children) doomed.push_back(std::move(child));
        k->children.clear();
    }
}

const key* hive::find(hkey r, std::string_view path) const {
    if (r < HKEY_CLASSES_ROOT || r > HKEY_DYN_DATA) return nullptr;
    const key* k = &root(r);
    for_each_part(path, [&](std::string_view part) {
        if (k == nullptr) return;
        const auto it = k->children.find(lower(part));
        k = it == k->children.end() ? nullptr : it->second.get();
    });
    return k;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

std::unique_ptr<parse_result> parse(std::string_view bytes) {
    auto result = std::make_unique<parse_result>();
    std::string decoded;
    std::string_view text = bytes;
    if (bytes.starts_with("\xFF\xFE")) {
        decoded = utf16le_to_utf8(bytes.data() + 2, bytes.size() - 2);
        text = decoded;
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    parser(text, *result).run();
    return result;
}

}  // namespace plat::reg_file
