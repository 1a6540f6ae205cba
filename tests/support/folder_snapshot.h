// What a folder holds, to show that a call or a run left it alone.
#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace testenv {

// Every entry below a folder by its relative name: a file's contents, a link's target ("-> t"),
// or "folder".
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

}  // namespace testenv
