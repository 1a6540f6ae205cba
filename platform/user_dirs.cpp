#include "platform/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace plat {

namespace {

std::filesystem::path home() {
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') return env;
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    raise_error(ERR_PATH_NOT_FOUND);
}

// A relative value is invalid and is to be ignored.
std::filesystem::path from(const char* variable, const char* fallback) {
    if (const char* v = std::getenv(variable); v != nullptr && v[0] == '/') return v;
    return home() / fallback;
}

}  // namespace

std::filesystem::path xdg_data_home() { return from("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path xdg_config_home() { return from("XDG_CONFIG_HOME", ".config"); }

}  // namespace plat
