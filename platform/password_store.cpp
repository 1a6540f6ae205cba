// The screen-saver password store; see password_store.h.
#include "platform/password_store.h"

#include "platform/posix.h"
#include "platform/user_dirs.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::password_store {
namespace {

namespace fs = std::filesystem;

// A hash line is far shorter; anything bigger is not ours.
constexpr std::size_t max_file_size = 4096;

// Secret bytes on the heap, wiped when they go.
class secret {
public:
    explicit secret(std::size_t size) : size_(size), bytes_(std::make_unique<char[]>(size)) {}
    secret(secret&& other) noexcept
        : size_(std::exchange(other.size_, 0)), bytes_(std::move(other.bytes_)) {}
    secret(const secret&) = delete;
    secret& operator=(const secret&) = delete;
    secret& operator=(secret&&) = delete;
    ~secret() {
        if (bytes_) explicit_bzero(bytes_.get(), size_);
    }
    char* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::unique_ptr<char[]> bytes_;
};

// The password as a C string, or nothing when crypt cannot take it.
std::optional<secret> c_string(std::string_view password) {
    if (password.find('\0') != std::string_view::npos || password.size() + 1 > CRYPT_MAX_PASSPHRASE_SIZE)
        return std::nullopt;
    std::optional<secret> s(std::in_place, password.size() + 1);
    std::memcpy(s->data(), password.data(), password.size());
    s->data()[password.size()] = '\0';
    return s;
}

// The stored hash (file contents up to the first newline), wiped when it goes.
std::optional<secret> read_hash() {
    const posix::unique_fd fd(::open(file_path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        static_cast<std::uint64_t>(st.st_size) > max_file_size)
        return std::nullopt;
    std::optional<secret> hash(std::in_place, max_file_size + 1);
    std::size_t used = 0;
    while (used < max_file_size) {
        const ssize_t n = ::read(fd.get(), hash->data() + used, max_file_size - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    hash->data()[used] = '\0';
    if (char* newline = std::strchr(hash->data(), '\n')) *newline = '\0';
    return hash;
}

// Equal strings, in a time that does not depend on where they differ.
bool same(const char* a, const char* b) {
    const std::size_t length = std::strlen(a);
    if (length != std::strlen(b)) return false;
    volatile unsigned char diff = 0;
    for (std::size_t i = 0; i < length; ++i)
        diff = static_cast<unsigned char>(
            diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
    return diff == 0;
}

// Large (tens of kilobytes), so it lives on the heap.
struct crypt_work {
    crypt_data data{};
    ~crypt_work() { explicit_bzero(&data, sizeof data); }
};

// crypt_rn into work, or nullptr when it fails (libxcrypt marks failures with a leading '*').
const char* hash_with(const char* phrase, const char* setting, crypt_work& work) {
    const char* result = crypt_rn(phrase, setting, &work.data, sizeof work.data);
    if (result == nullptr || result[0] == '*') return nullptr;
    return result;
}

// The yescrypt cost the store writes with ("$y$j9T$"), named rather than left to libxcrypt's
// default: a default raised by an update would make every hash written before look foreign.
constexpr unsigned long own_cost = 5;

// A fresh setting of the store's own kind into `out`, or false.
bool own_setting(std::array<char, CRYPT_GENSALT_OUTPUT_SIZE>& out) {
    return crypt_gensalt_rn("$y$", own_cost, nullptr, 0, out.data(), static_cast<int>(out.size())) != nullptr;
}

// "$y$", the cost parameters the store writes, and "$".
const std::string& own_prefix() {
    static const std::string prefix = [] {
        std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
        if (!own_setting(setting)) return std::string("$y$");
        const std::string_view text(setting.data());
        const auto end = text.find('$', 3);  // after "$y$" comes the cost, then the salt
        return std::string(text.substr(0, end == std::string_view::npos ? text.size() : end + 1));
    }();
    return prefix;
}

bool crypt_alphabet(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// A hash the store itself made: its own prefix, then a salt and a hash. Anything else (another
// method, another cost) is never handed to crypt: a raised cost could keep it busy for minutes.
bool own_kind(const char* stored) {
    const std::string_view text(stored);
    const std::string& prefix = own_prefix();
    if (prefix.size() <= 3 || !text.starts_with(prefix)) return false;
    const std::string_view rest = text.substr(prefix.size());
    const auto cut = rest.find('$');
    return cut != std::string_view::npos && crypt_alphabet(rest.substr(0, cut)) &&
           crypt_alphabet(rest.substr(cut + 1)) && crypt_checksalt(stored) == CRYPT_SALT_OK;
}

// The store's folder, made private when missing; a link in its place is not followed.
posix::unique_fd open_folder(const fs::path& folder) {
    int err = 0;
    const posix::unique_fd parent = posix::open_or_make_folders(folder.parent_path().string(), err);
    if (!parent) return posix::unique_fd();
    return posix::open_or_make_private_folder_at(parent.get(), folder.filename().string(), err);
}

}  // namespace

fs::path file_path() { return xdg_config_home() / "quenmira" / "password"; }

bool is_set() {
    struct stat st {};
    if (::lstat(file_path().c_str(), &st) == 0) return true;
    // Only a file that is surely not there means "no password"; any other doubt keeps it set.
    return errno != ENOENT && errno != ENOTDIR;
}

kind stored_kind() {
    struct stat st {};
    if (::lstat(file_path().c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? kind::none : kind::not_a_file;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return kind::not_a_file;
    auto stored = read_hash();
    if (!stored) return kind::not_a_file;
    return own_kind(stored->data()) ? kind::own : kind::foreign_hash;
}

bool verify(std::string_view password) {
    if (!is_set()) return true;
    auto stored = read_hash();
    auto phrase = c_string(password);
    if (!stored || !phrase || !own_kind(stored->data())) return false;
    const auto work = std::make_unique<crypt_work>();
    const char* result = hash_with(phrase->data(), stored->data(), *work);
    return result != nullptr && same(result, stored->data());
}

bool store(std::string_view new_password) {
    const fs::path path = file_path();
    const fs::path folder = path.parent_path();

    if (new_password.empty()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) return false;
        const posix::unique_fd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder_fd) ::fsync(folder_fd.get());
        return true;
    }

    auto phrase = c_string(new_password);
    if (!phrase) return false;
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> salt{};
    if (!own_setting(salt)) return false;
    const auto work = std::make_unique<crypt_work>();
    const char* hash = hash_with(phrase->data(), salt.data(), *work);
    explicit_bzero(salt.data(), salt.size());
    if (hash == nullptr) return false;

    const std::size_t length = std::strlen(hash);
    secret line(length + 1);
    std::memcpy(line.data(), hash, length);
    line.data()[length] = '\n';

    const posix::unique_fd folder_fd = open_folder(folder);
    if (!folder_fd) return false;
    return posix::replace_atomically(folder_fd.get(), path.filename().string(), 0600, [&](int fd) {
               return posix::write_all(fd, line.data(), line.size());
           }) == 0;
}

}  // namespace plat::password_store
