// Files, drive C: and the program's own path over POSIX calls. Inside drive C: every path is
// walked from the drive's folder with openat and friends, never following a symbolic link, and
// what we create is private to the user (folders 0700, files 0600).
#include "platform/files.h"

#include "platform/user_dirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace plat {

namespace fs = std::filesystem;
using posix::unique_fd;

namespace {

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

// Lexical clean-up of a path's components: "." and empty ones go, ".." takes one back and
// raises 52 when there is nothing left to take back.
std::vector<std::string> clean_components(std::string_view p) {
    std::vector<std::string> parts;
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
        parts.emplace_back(part);
    }
    return parts;
}

// A path of the program: either components below drive C:, or a host path.
struct program_path {
    bool on_drive = false;
    std::vector<std::string> parts;  // on the drive
    std::string host;                // otherwise
};

program_path parse(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) raise_error(ERR_BAD_FILE_NAME_OR_NUMBER);
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    program_path out;
    const bool has_drive = p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
    if (has_drive) {
        if (std::toupper(static_cast<unsigned char>(p[0])) != 'C') raise_error(ERR_PATH_NOT_FOUND);
        // "C:x" has no current folder to be relative to here; it is read as "C:\x".
        out.on_drive = true;
        out.parts = clean_components(std::string_view(p).substr(2));
        return out;
    }
    if (p[0] != '/') clean_components(p);  // only to refuse climbing above the relative start
    out.host = std::move(p);
    return out;
}

// Says why drive C: is not used, once for each folder and reason.
void say_unusable(const fs::path& folder, const char* why) {
    static std::set<std::string> said;
    if (said.insert(folder.string() + '\0' + why).second)
        std::fprintf(stderr, "quenmira: %s %s; drive C: is not used\n", folder.c_str(), why);
}

// One folder on the way to the drive: made private when missing, refused when it is a link or a
// file, or when someone else owns it or may write in it.
unique_fd private_step(int parent, const fs::path& path) {
    int err = 0;
    unique_fd folder = posix::open_or_make_private_folder_at(parent, path.filename().string(), err);
    const char* why = nullptr;
    if (!folder && err == ELOOP) why = "is a symbolic link";
    else if (!folder && err == ENOTDIR) why = "is not a folder";
    else if (folder && !posix::owned_by_user(folder.get())) why = "belongs to another user";
    else if (folder && posix::writable_by_others(folder.get())) why = "may be written by others than its owner";
    if (why == nullptr) return folder;
    say_unusable(path, why);
    return unique_fd();
}

fs::path data_folder() { return xdg_data_home() / "quenmira"; }

// The place an operation works on: an open folder and a name in it ("." for the folder itself).
struct place {
    unique_fd folder;
    std::string name;
    bool on_drive = false;
};

// Walks to the folder that holds the path's last component, one component at a time. On drive C:
// a link or a file on the way fails the walk; a host path is taken as its owner named it.
place locate(std::string_view path) {
    const program_path p = parse(path);
    place out;
    if (!p.on_drive) {
        const fs::path host(p.host);
        fs::path parent = host.parent_path();
        out.name = host.filename().string();
        if (out.name.empty()) {  // "/x/" or "/"
            parent = host;
            out.name.assign(1, '.');
        }
        if (parent.empty()) parent = ".";
        out.folder = unique_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!out.folder) raise_errno(errno, ERR_PATH_NOT_FOUND);
        return out;
    }
    out.on_drive = true;
    out.folder = open_drive_c();
    if (!out.folder) raise_error(ERR_PATH_NOT_FOUND);
    if (p.parts.empty()) {
        out.name.assign(1, '.');
        return out;
    }
    for (std::size_t i = 0; i + 1 < p.parts.size(); ++i) {
        int err = 0;
        unique_fd next = posix::open_folder_at(out.folder.get(), p.parts[i], err);
        if (!next) raise_errno(err == ELOOP ? EACCES : err, ERR_PATH_NOT_FOUND);  // a link: 75
        out.folder = std::move(next);
    }
    out.name = p.parts.back();
    return out;
}

// Opens a file to read, refusing a link and anything but a plain file. On the drive a second name
// could be a file outside it; a host path is taken as its owner named it.
unique_fd open_plain_file(const place& at, struct stat& st) {
    unique_fd fd(::openat(at.folder.get(), at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd) raise_errno(errno, ERR_FILE_NOT_FOUND);
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) raise_error(ERR_PATH_FILE_ACCESS);
    if (at.on_drive && st.st_nlink > 1) raise_error(ERR_PATH_FILE_ACCESS);
    return fd;
}

// Copies what is left of `in` into `out`; 0 or an errno.
int copy_bytes(int in, int out, std::uint64_t expected) {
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
            if (copied >= expected) return 0;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM) break;
        return errno;
    }
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        if (const int err = posix::write_all(out, buffer.data(), static_cast<std::size_t>(got)); err != 0) return err;
    }
}

}  // namespace

unique_fd open_drive_c() {
    int err = 0;
    unique_fd home = posix::open_or_make_folders(xdg_data_home().string(), err);
    if (!home) return home;
    const unique_fd data = private_step(home.get(), data_folder());
    if (!data) return unique_fd();
    return private_step(data.get(), data_folder() / "drive_c");
}

fs::path drive_c_root() {
    if (!open_drive_c()) raise_error(ERR_PATH_NOT_FOUND);
    return data_folder() / "drive_c";
}

fs::path host_path(std::string_view path) {
    const program_path p = parse(path);
    if (!p.on_drive) return p.host;
    fs::path out = drive_c_root();
    for (const auto& part : p.parts) out /= part;
    return out;
}

void kill_file(std::string_view path) {
    const place at = locate(path);
    // unlinkat never follows a link in the last component: a link goes, its target stays.
    if (::unlinkat(at.folder.get(), at.name.c_str(), 0) != 0) raise_errno(errno, ERR_FILE_NOT_FOUND);
}

void remove_folder(std::string_view path) {
    const place at = locate(path);
    if (::unlinkat(at.folder.get(), at.name.c_str(), AT_REMOVEDIR) == 0) return;
    const int err = errno;
    struct stat st {};
    if (err == ENOTDIR && ::fstatat(at.folder.get(), at.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        raise_error(ERR_PATH_FILE_ACCESS);  // a file or link
    raise_errno(err, ERR_PATH_NOT_FOUND);
}

void make_folder(std::string_view path) {
    const place at = locate(path);
    if (const int err = posix::make_private_folder_at(at.folder.get(), at.name); err != 0) {
        if (err == EEXIST) raise_error(ERR_PATH_FILE_ACCESS);
        raise_errno(err, ERR_PATH_NOT_FOUND);
    }
}

void write_whole_file(std::string_view path, std::span<const std::uint8_t> bytes) {
    const place at = locate(path);
    // O_NONBLOCK keeps a FIFO put in the file's place from stalling us; it means nothing to files.
    // The file is cut only once it is known to be ours alone: a second name would make the write
    // land in a file elsewhere.
    unique_fd fd(::openat(at.folder.get(), at.name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!fd) raise_errno(errno, ERR_PATH_NOT_FOUND);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) raise_error(ERR_PATH_FILE_ACCESS);
    // NOTE: ext4 (Linux 6.x, auto_da_alloc) takes a cut to length 0 for a file being replaced and
    // writes the new data to disk at close; deleting the file then waits for that write (6 ms for
    // the 12 MB picture, bench/run.sh). A new file is empty, so it is not cut.
    if (st.st_size != 0 && ::ftruncate(fd.get(), 0) != 0) raise_errno(errno, ERR_PATH_FILE_ACCESS);
    if (const int err = posix::write_all(fd.get(), bytes.data(), bytes.size()); err != 0)
        raise_errno(err, ERR_PATH_FILE_ACCESS);
    if (const int err = fd.close_checked(); err != 0) raise_errno(err, ERR_PATH_FILE_ACCESS);
}

binary_reader binary_reader::open(std::string_view path) {
    const place at = locate(path);
    struct stat st {};
    unique_fd fd = open_plain_file(at, st);
    return binary_reader(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

std::size_t binary_reader::read(std::span<std::uint8_t> out) {
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(fd_.get(), out.data() + got, out.size() - got, static_cast<off_t>(position_ + got));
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

std::uint32_t get_system_directory(std::span<char> buffer) {
    static constexpr std::string_view system_folder = "C:\\WINDOWS\\SYSTEM";
    const unique_fd drive = open_drive_c();
    if (!drive) return 0;
    int err = 0;
    const unique_fd windows = posix::open_or_make_private_folder_at(drive.get(), "WINDOWS", err);
    if (!windows || !posix::open_or_make_private_folder_at(windows.get(), "SYSTEM", err)) return 0;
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
    struct stat st {};
    const unique_fd in = open_plain_file(locate(source), st);
    const place to = locate(target);
    if (to.name == "." || to.name == "..") raise_error(ERR_PATH_FILE_ACCESS);
    const int err = posix::replace_atomically(to.folder.get(), to.name, st.st_mode & 0777, [&](int out) {
        return copy_bytes(in.get(), out, static_cast<std::uint64_t>(st.st_size));
    });
    if (err != 0) raise_errno(err, ERR_PATH_NOT_FOUND);
}

}  // namespace plat
