// Files as the program's run time sees them: Windows paths, drive C: as a private per-user
// folder, the file statements Kill, RmDir, MkDir and FileCopy, reading a file's raw bytes, the
// system folder, and the running program's folder and name.
// Left out: wildcards in Kill, other drives than C:, case-insensitive name lookup (names inside
// drive C: match byte for byte), file numbers and the text-mode file statements.
// Every failing operation raises plat::basic_error with the run time's error number.
// A path inside drive C: is walked from the drive's folder one component at a time, and a
// symbolic link anywhere on it is never followed: the operation fails instead (75).
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/posix.h"

namespace plat {

// $XDG_DATA_HOME/quenmira/drive_c (default ~/.local/share/quenmira/drive_c), made with mode 0700
// (parents as needed) when it does not exist yet. The data folder "quenmira" and the drive's own
// folder are used only when they are real folders of the user that group and others cannot
// write in; otherwise one line on standard error says why, and this raises 76.
std::filesystem::path drive_c_root();

// The drive's folder as an open descriptor, under the same rules; empty when it is unusable.
posix::unique_fd open_drive_c();

// Maps a path of the program to a host path. Backslashes and slashes both separate. "C:\..."
// lands inside drive_c_root(); another drive letter raises 76. A path without a drive letter is a
// host path (absolute ones as given). ".." that would climb out of drive C: (or above the start of
// a relative path) and a NUL in the path raise 52.
std::filesystem::path host_path(std::string_view path);

// Kill: deletes one file (a symbolic link itself, never its target). Missing: 53; a folder: 75.
void kill_file(std::string_view path);
// RmDir: removes an empty folder. Missing: 76; not empty or not a folder: 75.
void remove_folder(std::string_view path);
// MkDir: makes a folder with mode 0700. Already there: 75; parent missing: 76.
void make_folder(std::string_view path);

// Writes bytes to a file, created with mode 0600 or truncated, without following a symbolic link
// in place of the file. Folder missing: 76; no access (or a link there, or a file that has other
// names too): 75; disk full or over the file-size limit: 61.
void write_whole_file(std::string_view path, std::span<const std::uint8_t> bytes);

// A file opened to read raw bytes, as "Open For Binary Access Read" followed by Get. Unlike the run
// time's Open For Binary, opening never creates a missing file: that raises 53. A symbolic link in
// place of the file is not followed, and a file with other names too is not read (75).
class binary_reader {
public:
    static binary_reader open(std::string_view path);

    binary_reader(binary_reader&& other) noexcept = default;
    binary_reader& operator=(binary_reader&& other) noexcept = default;
    binary_reader(const binary_reader&) = delete;
    binary_reader& operator=(const binary_reader&) = delete;

    // Reads out.size() bytes from the current position. What lies past the end of the file reads
    // as zeros, as the run time's Get gives it; the position moves on by out.size() all the same.
    // Returns the number of bytes that came from the file.
    std::size_t read(std::span<std::uint8_t> out);
    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }

private:
    binary_reader(posix::unique_fd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

    posix::unique_fd fd_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// GetSystemDirectoryA over our drive: the system folder is "C:\WINDOWS\SYSTEM" (its host folder is
// made when asked). When it fits with its NUL, copies it and returns its length; otherwise returns
// the size needed including the NUL and leaves the buffer alone; 0 when drive C: is unusable.
std::uint32_t get_system_directory(std::span<char> buffer);

// App.Path: the running executable's folder as a host path, without a trailing slash.
std::string app_path();
// App.EXEName: the running executable's file name without its extension.
std::string app_exe_name();
// The part of app_exe_name() that works on a given file name ("pano.scr" gives "pano").
std::string exe_name_from_file_name(std::string_view file_name);

// FileCopy: copies byte for byte and keeps the source's permission bits. The copy is written to a
// temporary file in the target's folder and renamed over the target, so a failure leaves neither
// a half-written target nor a stray temporary file. Source missing: 53; target folder missing: 76.
void copy_file(std::string_view source, std::string_view target);

}  // namespace plat
