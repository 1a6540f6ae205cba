#include "platform/errors.h"

namespace plat {

basic_error::basic_error(int number, const std::string& description)
    : std::runtime_error(description), number_(number) {}

std::string error_text(int number) {
    switch (number) {
    case ERR_INVALID_CALL: return "Invalid procedure call or argument";
    case ERR_OVERFLOW: return "Overflow";
    case ERR_OUT_OF_MEMORY: return "Out of memory";
    case ERR_SUBSCRIPT: return "Subscript out of range";
    case ERR_CANT_LOAD_DLL: return "Error in loading DLL";
    case ERR_BAD_FILE_NAME_OR_NUMBER: return "Bad file name or number";
    case ERR_FILE_NOT_FOUND: return "File not found";
    case ERR_BAD_FILE_MODE: return "Bad file mode";
    case ERR_FILE_EXISTS: return "File already exists";
    case ERR_DISK_FULL: return "Disk full";
    case ERR_BAD_FILE_NAME: return "Bad file name";
    case ERR_PERMISSION_DENIED: return "Permission denied";
    case ERR_PATH_FILE_ACCESS: return "Path/File access error";
    case ERR_PATH_NOT_FOUND: return "Path not found";
    case ERR_OBJECT_REQUIRED: return "Object required";
    case ERR_INVALID_PICTURE: return "Invalid picture";
    default: return "Application-defined or object-defined error";
    }
}

void raise_error(int number) { throw basic_error(number, error_text(number)); }

void raise_error(int number, const std::string& description) { throw basic_error(number, description); }

}  // namespace plat
