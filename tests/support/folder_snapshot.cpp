#include "support/folder_snapshot.h"

#include <fstream>
#include <iterator>

namespace testenv {

std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            seen[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            seen[name].assign(std::istreambuf_iterator<char>(in), {});
        } else {
            seen[name] = "folder";
        }
    }
    return seen;
}

}  // namespace testenv
