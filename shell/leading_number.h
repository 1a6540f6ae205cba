// The number that a text begins with, read as the run time's Val reads it.
#pragma once
#include <string_view>

namespace EkranKoruYordam {

// Blanks, tabs and line feeds are passed over wherever they stand, also between digits; then an
// optional sign, decimal digits and at most one decimal point. A text that does not begin with a
// number gives 0.
double leading_number(std::string_view text);

}  // namespace EkranKoruYordam
