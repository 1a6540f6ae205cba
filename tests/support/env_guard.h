// Test helpers for folders and the environment: a temporary folder, an environment variable set
// for a while, and private XDG folders that keep a test away from the user's home. No X here, so
// tests of the file layer can use them without the X headers.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace testenv {

// A folder removed with everything in it when the object goes.
class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets (or, given nullopt, removes) an environment variable and puts the old value back when the
// object goes, so tests run one after another in one process do not see each other's folders.
class scoped_env {
public:
    scoped_env(std::string name, const std::optional<std::string>& value);
    ~scoped_env();
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A temporary folder with XDG_DATA_HOME at data/ and XDG_CONFIG_HOME at config/ inside it (neither
// made yet), the same layout xvfb::child_env gives a child, for the life of the object.
class private_xdg_home : public temp_dir {
public:
    private_xdg_home();
    std::filesystem::path data() const { return path() / "data"; }
    std::filesystem::path config() const { return path() / "config"; }

private:
    scoped_env data_;
    scoped_env config_;
};

}  // namespace testenv
