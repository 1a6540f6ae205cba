#include "platform/posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace plat::posix {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A file-size limit is a failed write for us, not the end of the program. Ignored for the whole
// process and for good, which an exec would inherit: the program starts no other program.
void ignore_file_size_signal() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGXFSZ, SIG_IGN); });
}

std::string random_tag() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<std::uint64_t>(::getpid()) ^ static_cast<std::uint64_t>(::clock());
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

}  // namespace

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void unique_fd::reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int unique_fd::close_checked() noexcept {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) != 0 ? errno : 0;
}

unique_fd open_folder_at(int dir, std::string_view name, int& err) {
    const std::string n(name);
    unique_fd fd(::openat(dir, n.c_str(), folder_flags | O_NOFOLLOW));
    err = fd ? 0 : errno;
    // With O_DIRECTORY the kernel reports a link as ENOTDIR; callers tell a link apart.
    struct stat st {};
    if (err == ENOTDIR && ::fstatat(dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) err = ELOOP;
    return fd;
}

int make_private_folder_at(int dir, std::string_view name) {
    const std::string n(name);
    if (::mkdirat(dir, n.c_str(), 0700) != 0) return errno;
    // The umask may have taken bits away; the folder is ours alone either way.
    const unique_fd made(::openat(dir, n.c_str(), folder_flags | O_NOFOLLOW));
    struct stat st {};
    if (made && ::fstat(made.get(), &st) == 0 && (st.st_mode & 07777) != 0700) ::fchmod(made.get(), 0700);
    return 0;
}

unique_fd open_or_make_private_folder_at(int dir, std::string_view name, int& err) {
    unique_fd fd = open_folder_at(dir, name, err);
    if (fd || err != ENOENT) return fd;
    err = make_private_folder_at(dir, name);
    if (err != 0 && err != EEXIST) return fd;
    return open_folder_at(dir, name, err);
}

unique_fd open_or_make_folders(const std::string& absolute, int& err) {
    unique_fd dir(::open("/", folder_flags));
    if (!dir || absolute.empty() || absolute[0] != '/') {
        err = dir ? ENOENT : errno;
        return unique_fd();
    }
    std::string_view rest(absolute);
    while (!rest.empty()) {
        const auto cut = rest.find('/');
        const std::string part(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        unique_fd next(::openat(dir.get(), part.c_str(), folder_flags));
        if (!next && errno == ENOENT) {
            const int made = make_private_folder_at(dir.get(), part);
            if (made != 0 && made != EEXIST) {
                err = made;
                return unique_fd();
            }
            next = unique_fd(::openat(dir.get(), part.c_str(), folder_flags));
        }
        if (!next) {
            err = errno;
            return unique_fd();
        }
        dir = std::move(next);
    }
    err = 0;
    return dir;
}

bool owned_by_user(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
}

bool writable_by_others(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

int write_all(int fd, const void* data, std::size_t size) {
    ignore_file_size_signal();
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (put == 0) return ENOSPC;
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

int replace_atomically(int dir, const std::string& name, mode_t mode, const std::function<int(int fd)>& fill) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return EINVAL;
    ignore_file_size_signal();  // `fill` may copy by other calls than write_all
    std::string temp;
    unique_fd out;
    for (int attempt = 0; !out && attempt < 16; ++attempt) {
        temp = "." + name + ".tmp-" + random_tag();
        out = unique_fd(::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out && errno != EEXIST) return errno;
    }
    if (!out) return EEXIST;

    // Until the rename has happened, leaving here takes the temporary file away.
    struct temp_remover {
        int dir;
        const std::string& name;
        bool armed = true;
        ~temp_remover() {
            if (armed) ::unlinkat(dir, name.c_str(), 0);
        }
    } remover{dir, temp};

    if (const int err = fill(out.get()); err != 0) return err;
    if (::fchmod(out.get(), mode) != 0) return errno;
    if (::fsync(out.get()) != 0) return errno;
    if (const int err = out.close_checked(); err != 0) return err;
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0) return errno;
    remover.armed = false;
    ::fsync(dir);  // the rename itself made durable; the file is complete either way
    return 0;
}

}  // namespace plat::posix
