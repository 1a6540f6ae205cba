#include "shell/EkranKoruYordam.h"

#include <cctype>

#include "platform/app.h"
#include "platform/conversions.h"
#include "platform/windows.h"
#include "viewer/form1.h"

namespace EkranKoruYordam {

std::int16_t twips_per_pixel_x = 0;
std::int16_t twips_per_pixel_y = 0;
std::int32_t host_window = 0;

namespace {

// The first two characters in upper case. UTF-8 continuation bytes count as characters of
// their own here; no switch uses them.
std::string mode_of(const std::string& command_line) {
    std::string mode = command_line.substr(0, 2);
    for (char& ch : mode) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return mode;
}

}  // namespace

std::int32_t number_rule(const std::string& command_line) {
    const std::string rest = command_line.size() > 2 ? command_line.substr(2) : std::string();
    return plat::to_long(leading_number(rest));
}

std::int16_t no_window_titled(const std::string& title) { return plat::find_window(title) == 0 ? -1 : 0; }

void Main() {
    twips_per_pixel_x = plat::to_integer(plat::twips_per_pixel_x());
    twips_per_pixel_y = plat::to_integer(plat::twips_per_pixel_y());
    std::string mode = mode_of(plat::command_line());
    if (mode.empty()) mode = "/S";

    if (mode == "/C") {
        // The settings window comes with the preview and settings forms.
    } else if (mode == "/S") {
        if (no_window_titled(window_title) == 0) return;
        form1().show();
    } else if (mode == "/P") {
        host_window = number_rule(plat::command_line());
    } else if (mode == "/A") {
        password_change();
    }
}

void password_change() { host_window = number_rule(plat::command_line()); }

}  // namespace EkranKoruYordam
