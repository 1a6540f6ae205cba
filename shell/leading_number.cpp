#include "shell/leading_number.h"

#include <cstdlib>
#include <string>

namespace EkranKoruYordam {

double leading_number(std::string_view text) {
    std::string number;
    bool sign_allowed = true;
    bool point_seen = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        if (sign_allowed && (c == '+' || c == '-')) {
            number += c;
            sign_allowed = false;
        } else if (c >= '0' && c <= '9') {
            number += c;
            sign_allowed = false;
        } else if (c == '.' && !point_seen) {
            number += c;
            point_seen = true;
            sign_allowed = false;
        } else {
            break;
        }
    }
    // strtod stops where the collected text stops being a number ("-" or "." alone give 0).
    return number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
}

}  // namespace EkranKoruYordam
