// Read-only registry over the per-user .reg file: handles, the parsed file kept between calls,
// and the status results. The file's rules live in reg_file.cpp. No display is needed here.
#include "platform/registry.h"

#include "platform/posix.h"
#include "platform/reg_file.h"
#include "platform/user_dirs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

namespace fs = std::filesystem;

// The file is a handful of lines; the limit only keeps a wrong file from eating memory.
constexpr std::size_t max_file_size = std::size_t{16} << 20;

using hive_ptr = std::shared_ptr<const reg_file::hive>;

// What tells one version of the file from another without reading it.
struct file_stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::timespec modified{}, changed{};

    static file_stamp of(const struct stat& st) {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const file_stamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && same(modified, o.modified) &&
               same(changed, o.changed);
    }
    static bool same(const std::timespec& a, const std::timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
};

struct open_key {
    hkey root;
    std::string path;
    hive_ptr hive;                  // the file as it was at the open
    const reg_file::key* key;      // inside hive
};

// The registry's own state: open keys, the parsed file, the one complaint.
struct registry_state {
    std::uint64_t calls = 0;
    std::uint64_t parses = 0;
    std::map<hkey, open_key> keys;
    hkey next_handle = 1;
    bool reported = false;  // one complaint per process is enough

    fs::path cached_path;
    file_stamp cached_stamp;
    hive_ptr cached;  // kept only when the stamp can tell a later change
};

registry_state& state() {
    static registry_state s;
    return s;
}

void report(const fs::path& file, std::size_t line, const std::string& what) {
    auto& s = state();
    if (s.reported) return;
    s.reported = true;
    if (line > 0)
        std::fprintf(stderr, "quenmira: %s:%zu: %s\n", file.c_str(), line, what.c_str());
    else
        std::fprintf(stderr, "quenmira: %s: %s\n", file.c_str(), what.c_str());
}

const hive_ptr& empty_hive() {
    static const hive_ptr empty = std::make_shared<const reg_file::hive>();
    return empty;
}

// Reads and parses the file; stamp gets the version that was read. Nothing when it cannot be
// used (reported).
hive_ptr read_and_parse(const fs::path& file, file_stamp& stamp) {
    // O_NONBLOCK: a FIFO put in the file's place must not hang the program.
    const posix::unique_fd owned(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!owned) {
        if (errno != ENOENT && errno != ENOTDIR) report(file, 0, "cannot be read, ignored");
        return nullptr;
    }
    const int fd = owned.get();

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        report(file, 0, "not a regular file, ignored");
        return nullptr;
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_file_size) {
        report(file, 0, "larger than 16 MiB, ignored");
        return nullptr;
    }
    stamp = file_stamp::of(st);
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (text.size() > max_file_size) {  // grew after the size check
                report(file, 0, "larger than 16 MiB, ignored");
                return nullptr;
            }
            text.resize(std::min(text.size() * 2, max_file_size + 1));
        }
        const ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            report(file, 0, "cannot be read, ignored");
            return nullptr;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);

    ++state().parses;
    auto parsed = reg_file::parse(text);
    if (parsed->first_problem) report(file, parsed->first_problem->line, parsed->first_problem->what);
    // The keys opened on the tree share it.
    std::shared_ptr<const reg_file::parse_result> owner(std::move(parsed));
    return hive_ptr(owner, &owner->tree);
}

// The file as it is now: parsed again only when it changed since the last parse.
hive_ptr current_hive() {
    auto& s = state();
    const auto file = registry_file_path();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) report(file, 0, "cannot be read, ignored");
        return empty_hive();
    }
    if (!S_ISREG(st.st_mode)) {
        report(file, 0, "not a regular file, ignored");
        return empty_hive();
    }
    if (s.cached && s.cached_path == file && s.cached_stamp == file_stamp::of(st)) return s.cached;

    // File times come from a coarse clock, and some file systems keep whole seconds only: a
    // change within the same second as our read could leave the stamp as it is. A parse of a
    // file changed in that second serves this call only.
    std::timespec read_start{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &read_start);
    file_stamp stamp;
    auto hive = read_and_parse(file, stamp);
    s.cached.reset();
    if (!hive) return empty_hive();
    if (stamp.modified.tv_sec < read_start.tv_sec && stamp.changed.tv_sec < read_start.tv_sec) {
        s.cached = hive;
        s.cached_path = file;
        s.cached_stamp = stamp;
    }
    return hive;
}

bool is_root(hkey key) { return key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA; }

// Lower case, backslash-separated, empty parts dropped ("A\\b\" and "a\b" are one key).
std::string normalise_path(std::string_view path) {
    std::string out;
    while (!path.empty()) {
        const auto cut = path.find('\\');
        const auto part = path.substr(0, cut);
        if (!part.empty()) {
            if (!out.empty()) out += '\\';
            out += reg_file::lower(part);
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

    auto hive = current_hive();
    const auto* key = hive->find(base_root, path);
    if (key == nullptr) return ERROR_FILE_NOT_FOUND;

    result = new_handle(s);
    s.keys.emplace(result, open_key{base_root, std::move(path), std::move(hive), key});
    return ERROR_SUCCESS;
}

std::int32_t reg_query_value(hkey key, std::string_view value_name, std::uint32_t& type,
                             std::span<std::uint8_t> data, std::uint32_t& byte_count) {
    auto& s = state();
    ++s.calls;

    hive_ptr root_hive;  // keeps a root's values alive for this call
    const reg_file::key* k = nullptr;
    if (is_root(key)) {
        root_hive = current_hive();
        k = &root_hive->root(key);
    } else if (const auto it = s.keys.find(key); it != s.keys.end()) {
        k = it->second.key;
    } else {
        return ERROR_INVALID_HANDLE;
    }

    const auto it = k->values.find(reg_file::lower(value_name));
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    const auto& v = it->second;
    type = v.type;
    const std::size_t room = std::min<std::size_t>(byte_count, data.size());
    byte_count = static_cast<std::uint32_t>(v.data.size());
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

std::uint64_t reg_parse_count() { return state().parses; }

}  // namespace plat
