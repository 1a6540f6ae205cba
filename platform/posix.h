// Small POSIX pieces the layer builds its files on: a descriptor owner, folders reached one
// component at a time without following a link, private folders, whole writes, and replacing a
// file atomically. Errors come back as errno values (0 for success); the callers turn them into
// what their own interface reports.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace plat::posix {

// Owns one open descriptor.
class unique_fd {
public:
    explicit unique_fd(int fd = -1) noexcept : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept;
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    void reset() noexcept;
    // Closes and returns 0 or close's errno: some file systems report a failed write only here.
    int close_checked() noexcept;

private:
    int fd_;
};

// Opens the folder `name` inside `dir`; a link in its place fails with ELOOP, a file or anything
// else with ENOTDIR. `name` is one component.
unique_fd open_folder_at(int dir, std::string_view name, int& err);

// Makes the folder `name` inside `dir` with mode 0700, whatever the umask. 0, or mkdirat's errno
// (EEXIST when something is there already).
int make_private_folder_at(int dir, std::string_view name);

// Opens the folder `name` inside `dir`, making it private (0700) first when it is missing.
unique_fd open_or_make_private_folder_at(int dir, std::string_view name, int& err);

// Opens an absolute folder the way its owner named it (links above it are the user's own choice),
// making missing components with mode 0700.
unique_fd open_or_make_folders(const std::string& absolute, int& err);

// The file belongs to the effective user.
bool owned_by_user(int fd);
// Group or others may write in the file (or it cannot be told).
bool writable_by_others(int fd);

// Writes all of `size` bytes; 0 or the errno. A file-size limit makes this fail with EFBIG
// instead of ending the program with SIGXFSZ.
int write_all(int fd, const void* data, std::size_t size);

// Replaces `name` in `dir` atomically: `fill` writes a fresh temporary file in the same folder
// (returning 0 or an errno), which then gets `mode`, is synced and renamed over `name`. On every
// failure, an exception from `fill` included, the temporary file is removed and `name` stays as
// it was. 0 or the errno of the step that failed.
int replace_atomically(int dir, const std::string& name, mode_t mode, const std::function<int(int fd)>& fill);

}  // namespace plat::posix
