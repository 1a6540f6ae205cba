// The user's folders for data and settings, as the XDG base-directory rules name them: the
// variable when it holds an absolute path, else the default below the home folder.
#pragma once
#include <filesystem>

namespace plat {

std::filesystem::path xdg_data_home();    // $XDG_DATA_HOME, else ~/.local/share
std::filesystem::path xdg_config_home();  // $XDG_CONFIG_HOME, else ~/.config

}  // namespace plat
