// Run-time errors as the program's procedures see them: a number and its text, raised as an
// exception and caught by a procedure's own guard or, failing that, by the run-time error box.
#pragma once
#include <stdexcept>
#include <string>

namespace plat {

class basic_error : public std::runtime_error {
public:
    basic_error(int number, const std::string& description);
    int number() const noexcept { return number_; }

private:
    int number_;
};

inline constexpr int ERR_INVALID_CALL = 5;
inline constexpr int ERR_OVERFLOW = 6;
inline constexpr int ERR_OUT_OF_MEMORY = 7;
inline constexpr int ERR_SUBSCRIPT = 9;
inline constexpr int ERR_BAD_FILE_NAME_OR_NUMBER = 52;
inline constexpr int ERR_FILE_NOT_FOUND = 53;
inline constexpr int ERR_BAD_FILE_MODE = 54;
inline constexpr int ERR_FILE_EXISTS = 58;
inline constexpr int ERR_DISK_FULL = 61;
inline constexpr int ERR_BAD_FILE_NAME = 64;
inline constexpr int ERR_PERMISSION_DENIED = 70;
inline constexpr int ERR_PATH_FILE_ACCESS = 75;
inline constexpr int ERR_PATH_NOT_FOUND = 76;
inline constexpr int ERR_OBJECT_REQUIRED = 424;
inline constexpr int ERR_CANT_LOAD_DLL = 48;
inline constexpr int ERR_INVALID_PICTURE = 481;

// The text the run time gives for an error number ("Overflow" for 6).
std::string error_text(int number);

[[noreturn]] void raise_error(int number);
[[noreturn]] void raise_error(int number, const std::string& description);

}  // namespace plat
