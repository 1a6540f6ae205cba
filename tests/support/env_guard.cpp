#include "support/env_guard.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace testenv {

temp_dir::temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenmira-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

scoped_env::scoped_env(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

scoped_env::~scoped_env() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

private_xdg_home::private_xdg_home()
    : data_("XDG_DATA_HOME", (path() / "data").string()), config_("XDG_CONFIG_HOME", (path() / "config").string()) {}

}  // namespace testenv
