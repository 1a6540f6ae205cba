#include "platform/conversions.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "platform/errors.h"

namespace plat {

namespace {

double round_half_even(double value) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless changed.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(saved);
    return r;
}

}  // namespace

std::int16_t to_integer(double value) {
    if (std::isnan(value)) raise_error(ERR_OVERFLOW);
    const double r = round_half_even(value);
    if (r < -32768.0 || r > 32767.0) raise_error(ERR_OVERFLOW);
    return static_cast<std::int16_t>(r);
}

std::int32_t to_long(double value) {
    if (std::isnan(value)) raise_error(ERR_OVERFLOW);
    const double r = round_half_even(value);
    if (r < -2147483648.0 || r > 2147483647.0) raise_error(ERR_OVERFLOW);
    return static_cast<std::int32_t>(r);
}

float to_single(double value) {
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        raise_error(ERR_OVERFLOW);
    return static_cast<float>(value);
}

}  // namespace plat
