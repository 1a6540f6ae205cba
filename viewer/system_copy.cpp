// The copy of the program file into the system folder as a screen-saver file.
#include <array>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "viewer/form1.h"

void Form1::ekran_koruyucu_yap() {
    std::array<char, 145> buffer{};
    const std::uint32_t n = plat::get_system_directory(buffer);
    // A folder that does not fit, or no folder at all, would make a wrong target: an error for
    // the caller rather than a copy somewhere else.
    if (n == 0 || n >= buffer.size()) plat::raise_error(plat::ERR_PATH_NOT_FOUND);
    const std::string system_folder(buffer.data(), n);
    const std::string source = plat::app_path() + "\\" + plat::app_exe_name() + ".exe";
    const std::string target = system_folder + "\\" + plat::app_exe_name() + ".scr";
    plat::copy_file(source, target);
}
