// The screen-saver password store; see password_store.h.
#include "platform/password_store.h"

#include "platform/user_dirs.h"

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
#include <sys/random.h>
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

class fd_guard {
public:
    explicit fd_guard(int fd) : fd_(fd) {}
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    ~fd_guard() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The stored hash (file contents up to the first newline), wiped when it goes.
std::optional<secret> read_hash() {
    fd_guard fd(::open(file_path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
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

bool make_folder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    if (!folder.parent_path().empty() && folder.parent_path() != folder && !make_folder(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes line into the file atomically: a fresh temporary file in the same folder, synced, then
// renamed over the old one and the folder synced.
bool replace_file(int folder_fd, const std::string& name, const char* line, std::size_t size) {
    std::string temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        std::uint64_t tag = 0;
        if (::getrandom(&tag, sizeof tag, 0) != static_cast<ssize_t>(sizeof tag))
            tag = static_cast<std::uint64_t>(attempt);
        temp = "." + name + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(tag);
        raw = ::openat(folder_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (raw < 0 && errno != EEXIST) return false;
    }
    if (raw < 0) return false;
    fd_guard fd(raw);
    const bool written = ::fchmod(fd.get(), 0600) == 0 && write_all(fd.get(), line, size) &&
                         ::fsync(fd.get()) == 0 && fd.close() &&
                         ::renameat(folder_fd, temp.c_str(), folder_fd, name.c_str()) == 0;
    if (!written) {
        ::unlinkat(folder_fd, temp.c_str(), 0);
        return false;
    }
    ::fsync(folder_fd);
    return true;
}

}  // namespace

fs::path file_path() { return xdg_config_home() / "quenmira" / "password"; }

bool is_set() {
    struct stat st {};
    if (::lstat(file_path().c_str(), &st) == 0) return true;
    // Only a file that is surely not there means "no password"; any other doubt keeps it set.
    return errno != ENOENT && errno != ENOTDIR;
}

bool verify(std::string_view password) {
    if (!is_set()) return true;
    auto stored = read_hash();
    auto phrase = c_string(password);
    if (!stored || !phrase || stored->data()[0] == '\0') return false;
    const auto work = std::make_unique<crypt_work>();
    const char* result = hash_with(phrase->data(), stored->data(), *work);
    return result != nullptr && same(result, stored->data());
}

bool store(std::string_view new_password) {
    const fs::path path = file_path();
    const fs::path folder = path.parent_path();

    if (new_password.empty()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) return false;
        fd_guard folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder_fd.get() >= 0) ::fsync(folder_fd.get());
        return true;
    }

    auto phrase = c_string(new_password);
    if (!phrase) return false;
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> salt{};
    if (crypt_gensalt_rn("$y$", 0, nullptr, 0, salt.data(), static_cast<int>(salt.size())) == nullptr)
        return false;
    const auto work = std::make_unique<crypt_work>();
    const char* hash = hash_with(phrase->data(), salt.data(), *work);
    explicit_bzero(salt.data(), salt.size());
    if (hash == nullptr) return false;

    const std::size_t length = std::strlen(hash);
    secret line(length + 1);
    std::memcpy(line.data(), hash, length);
    line.data()[length] = '\n';

    if (!make_folder(folder)) return false;
    fd_guard folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder_fd.get() < 0) return false;
    return replace_file(folder_fd.get(), path.filename().string(), line.data(), line.size());
}

}  // namespace plat::password_store
