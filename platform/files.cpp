// Files, drive C: and the program's own path over POSIX calls. Everything we create, open or
// delete is reached without following a symbolic link in the last component, and what we create
// is private to the user (folders 0700, files 0600).
#include "platform/files.h"

#include "platform/user_dirs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

class unique_fd {
public:
    explicit unique_fd(int fd = -1) noexcept : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~unique_fd() { reset(); }

    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    void reset() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Closes and reports what close said: on some file systems a failed write shows only here.
    int close_checked() noexcept {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

// The run time's number for an errno; `missing` is what ENOENT means for the operation at hand.
[[noreturn]] void raise_errno(int err, int missing) {
    switch (err) {
    case ENOENT: raise_error(missing);
    case ENOTDIR: raise_error(ERR_PATH_NOT_FOUND);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: raise_error(ERR_DISK_FULL);
    case ENAMETOOLONG:
    case EBADF: raise_error(ERR_BAD_FILE_NAME_OR_NUMBER);
    case ENOMEM: raise_error(ERR_OUT_OF_MEMORY);
    default: raise_error(ERR_PATH_FILE_ACCESS);
    }
}

bool is_folder(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir with mode 0700, whatever the umask; returns 0 or the errno.
int make_private_dir(const fs::path& p) {
    if (::mkdir(p.c_str(), 0700) != 0) return errno;
    const unique_fd dir(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (dir && ::fstat(dir.get(), &st) == 0 && (st.st_mode & 07777) != 0700) ::fchmod(dir.get(), 0700);
    return 0;
}

// Makes an absolute folder and the parents it lacks, each private to the user.
bool ensure_private_dirs(const fs::path& p) {
    if (is_folder(p)) return true;
    fs::path so_far;
    for (const auto& part : p) {
        so_far /= part;
        if (is_folder(so_far)) continue;
        const int err = make_private_dir(so_far);
        if (err != 0 && !(err == EEXIST && is_folder(so_far))) return false;
    }
    return true;
}

// Lexical clean-up of a path's components: "." and empty ones go, ".." takes one back and
// raises 52 when there is nothing left to take back.
std::vector<std::string_view> clean_components(std::string_view p) {
    std::vector<std::string_view> parts;
    while (!p.empty()) {
        const auto cut = p.find('/');
        const auto part = p.substr(0, cut);
        p = cut == std::string_view::npos ? std::string_view{} : p.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (parts.empty()) raise_error(ERR_BAD_FILE_NAME_OR_NUMBER);
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    return parts;
}

std::string random_suffix() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<std::uint64_t>(::getpid()) ^ static_cast<std::uint64_t>(::clock());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

void copy_bytes(int in, int out, std::uint64_t expected) {
    // copy_file_range lets the kernel copy (or share extents). A file system that cannot, or that
    // reports an early end (some pseudo files do), gets a plain loop with a large buffer, going on
    // from where the kernel stopped.
    std::uint64_t copied = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n > 0) {
            copied += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0) {
            if (copied >= expected) return;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) break;
        raise_errno(errno, ERR_PATH_FILE_ACCESS);
    }
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            raise_errno(errno, ERR_PATH_FILE_ACCESS);
        }
        if (got == 0) return;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                raise_errno(errno, ERR_PATH_FILE_ACCESS);
            }
            if (put == 0) raise_error(ERR_DISK_FULL);
            done += put;
        }
    }
}

}  // namespace

fs::path drive_c_root() {
    const fs::path root = xdg_data_home() / "quenmira" / "drive_c";
    if (!ensure_private_dirs(root)) raise_error(ERR_PATH_NOT_FOUND);
    return root;
}

fs::path host_path(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) raise_error(ERR_BAD_FILE_NAME_OR_NUMBER);
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');

    const bool has_drive = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
    if (has_drive) {
        if (std::toupper(static_cast<unsigned char>(p[0])) != 'C') raise_error(ERR_PATH_NOT_FOUND);
        // "C:x" has no current folder to be relative to here; it is read as "C:\x".
        const auto parts = clean_components(std::string_view(p).substr(2));
        fs::path out = drive_c_root();
        for (const auto part : parts) out /= part;
        return out;
    }
    if (p[0] != '/') clean_components(p);  // only to refuse climbing above the relative start
    return p;
}

void kill_file(std::string_view path) {
    const fs::path p = host_path(path);
    // unlink never follows a link in the last component: a link goes, its target stays.
    if (::unlink(p.c_str()) != 0) raise_errno(errno, ERR_FILE_NOT_FOUND);
}

void remove_folder(std::string_view path) {
    const fs::path p = host_path(path);
    if (::rmdir(p.c_str()) == 0) return;
    const int err = errno;
    struct stat st {};
    if (err == ENOTDIR && ::lstat(p.c_str(), &st) == 0) raise_error(ERR_PATH_FILE_ACCESS);  // a file or link
    raise_errno(err, ERR_PATH_NOT_FOUND);
}

void make_folder(std::string_view path) {
    const fs::path p = host_path(path);
    if (const int err = make_private_dir(p); err != 0) {
        if (err == EEXIST) raise_error(ERR_PATH_FILE_ACCESS);
        raise_errno(err, ERR_PATH_NOT_FOUND);
    }
}

void write_whole_file(std::string_view path, std::span<const std::uint8_t> bytes) {
    const fs::path p = host_path(path);
    // O_NONBLOCK keeps a FIFO put in the file's place from stalling us; it means nothing to files.
    unique_fd fd(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!fd) raise_errno(errno, ERR_PATH_NOT_FOUND);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) raise_error(ERR_PATH_FILE_ACCESS);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            raise_errno(errno, ERR_PATH_FILE_ACCESS);
        }
        if (put == 0) raise_error(ERR_DISK_FULL);
        done += static_cast<std::size_t>(put);
    }
    if (const int err = fd.close_checked(); err != 0) raise_errno(err, ERR_PATH_FILE_ACCESS);
}

binary_reader binary_reader::open(std::string_view path) {
    const fs::path p = host_path(path);
    unique_fd fd(::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) raise_errno(errno, ERR_FILE_NOT_FOUND);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) raise_error(ERR_PATH_FILE_ACCESS);
    return binary_reader(fd.release(), static_cast<std::uint64_t>(st.st_size));
}

binary_reader::binary_reader(binary_reader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), position_(other.position_) {}

binary_reader& binary_reader::operator=(binary_reader&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        position_ = other.position_;
    }
    return *this;
}

binary_reader::~binary_reader() { close(); }

void binary_reader::close() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::size_t binary_reader::read(std::span<std::uint8_t> out) {
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(position_ + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_errno(errno, ERR_PATH_FILE_ACCESS);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), std::uint8_t{0});
    position_ += out.size();
    return got;
}

binary_reader::view::view(view&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mapping_size_(std::exchange(other.mapping_size_, 0)),
      bytes_(std::exchange(other.bytes_, {})) {}

binary_reader::view& binary_reader::view::operator=(view&& other) noexcept {
    if (this != &other) {
        if (mapping_) ::munmap(mapping_, mapping_size_);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapping_size_ = std::exchange(other.mapping_size_, 0);
        bytes_ = std::exchange(other.bytes_, {});
    }
    return *this;
}

binary_reader::view::~view() {
    if (mapping_) ::munmap(mapping_, mapping_size_);
}

binary_reader::view binary_reader::map(std::size_t count) {
    if (fd_ < 0) raise_error(ERR_BAD_FILE_NAME_OR_NUMBER);
    if (position_ > size_ || count > size_ - position_) raise_error(ERR_PATH_FILE_ACCESS);
    view v;
    if (count == 0) return v;
    // A mapping starts on a page; the view starts where the position is.
    const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = position_ / page * page;
    const std::size_t lead = static_cast<std::size_t>(position_ - start);
    void* m = ::mmap(nullptr, lead + count, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, static_cast<off_t>(start));
    if (m == MAP_FAILED) raise_errno(errno, ERR_PATH_FILE_ACCESS);
    v.mapping_ = m;
    v.mapping_size_ = lead + count;
    v.bytes_ = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(m) + lead, count);
    position_ += count;
    return v;
}

std::uint32_t get_system_directory(std::span<char> buffer) {
    static constexpr std::string_view system_folder = "C:\\WINDOWS\\SYSTEM";
    try {
        if (!ensure_private_dirs(drive_c_root() / "WINDOWS" / "SYSTEM")) return 0;
    } catch (const basic_error&) {
        return 0;
    }
    const auto length = static_cast<std::uint32_t>(system_folder.size());
    if (buffer.size() < system_folder.size() + 1) return length + 1;
    std::copy(system_folder.begin(), system_folder.end(), buffer.begin());
    buffer[system_folder.size()] = '\0';
    return length;
}

namespace {

fs::path running_executable() {
    std::vector<char> buf(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) raise_errno(errno, ERR_FILE_NOT_FOUND);
        if (static_cast<std::size_t>(n) < buf.size()) {
            std::string_view text(buf.data(), static_cast<std::size_t>(n));
            // A program file replaced while it runs reads back with this mark.
            constexpr std::string_view deleted = " (deleted)";
            if (text.ends_with(deleted)) text.remove_suffix(deleted.size());
            return fs::path(text);
        }
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

std::string app_path() {
    const fs::path folder = running_executable().parent_path();
    return folder.empty() ? std::string("/") : folder.string();
}

std::string app_exe_name() { return exe_name_from_file_name(running_executable().filename().string()); }

std::string exe_name_from_file_name(std::string_view file_name) { return fs::path(file_name).stem().string(); }

void copy_file(std::string_view source, std::string_view target) {
    const fs::path from = host_path(source);
    const fs::path to = host_path(target);

    unique_fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!in) raise_errno(errno, ERR_FILE_NOT_FOUND);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) raise_error(ERR_PATH_FILE_ACCESS);

    const std::string name = to.filename().string();
    if (name.empty() || name == "." || name == "..") raise_error(ERR_PATH_FILE_ACCESS);
    const fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    const unique_fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) raise_errno(errno, ERR_PATH_NOT_FOUND);

    std::string temp_name;
    unique_fd out;
    for (int attempt = 0; !out && attempt < 16; ++attempt) {
        temp_name = ".quenmira-copy-" + random_suffix();
        out = unique_fd(::openat(dir.get(), temp_name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out && errno != EEXIST) raise_errno(errno, ERR_PATH_NOT_FOUND);
    }
    if (!out) raise_error(ERR_PATH_FILE_ACCESS);

    // Until the rename has happened, leaving this function takes the temporary file away.
    struct temp_remover {
        int dir;
        const std::string& name;
        bool armed = true;
        ~temp_remover() {
            if (armed) ::unlinkat(dir, name.c_str(), 0);
        }
    } remover{dir.get(), temp_name};

    copy_bytes(in.get(), out.get(), static_cast<std::uint64_t>(st.st_size));
    if (::fchmod(out.get(), st.st_mode & 0777) != 0) raise_errno(errno, ERR_PATH_FILE_ACCESS);
    if (::fsync(out.get()) != 0) raise_errno(errno, ERR_PATH_FILE_ACCESS);
    if (const int err = out.close_checked(); err != 0) raise_errno(err, ERR_PATH_FILE_ACCESS);
    if (::renameat(dir.get(), temp_name.c_str(), dir.get(), name.c_str()) != 0)
        raise_errno(errno, ERR_PATH_FILE_ACCESS);
    remover.armed = false;
    ::fsync(dir.get());  // make the rename itself durable; the copy is already complete either way
}

}  // namespace plat
