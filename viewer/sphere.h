// The sphere's geometry as the Paint event emits it: 32 latitude bands, each a quad strip of 65
// vertex pairs (upper vertex, then lower), with its texture coordinates. Kept apart from OpenGL so
// the numbers can be checked as data.
#pragma once
#include <cmath>
#include <cstdint>

namespace sphere {

struct vertex {
    double s, t;     // texture coordinates
    double x, y, z;  // position, the output factor applied
};

// Calls begin_strip(), then vertex(v) 130 times, then end_strip(), for each band.
template <typename BeginStrip, typename Vertex, typename EndStrip>
void emit(BeginStrip&& begin_strip, Vertex&& vertex_out, EndStrip&& end_strip) {
    const double pi = 3.14159265358979;  // this literal, as the picture was fitted with it
    const std::int16_t n = 64;
    const double two_pi = pi * 2;
    const double half_pi = pi / 2;
    const std::int16_t r = 80;
    const double centre_x = 0, centre_y = 0, centre_z = 0;
    const std::int16_t output_factor = 100;
    for (std::int32_t j = 0; j <= n / 2.0 - two_pi / n; ++j) {
        const double theta1 = j * two_pi / n - half_pi;
        const double theta2 = (j + 1) * two_pi / n - half_pi;
        begin_strip();
        for (std::int32_t i = 0; i <= n; ++i) {
            const double phi = i * two_pi / n;
            double ex = std::cos(theta2) * std::cos(phi);
            double ey = std::sin(theta2);
            double ez = std::cos(theta2) * std::sin(phi);
            vertex_out(vertex{static_cast<double>(i) / n, 2.0 * (j + 1) / n, (centre_x + r * ex) * output_factor,
                              (centre_y + r * ey) * output_factor, (centre_z + r * ez) * output_factor});
            ex = std::cos(theta1) * std::cos(phi);
            ey = std::sin(theta1);
            ez = std::cos(theta1) * std::sin(phi);
            vertex_out(vertex{static_cast<double>(i) / n, 2.0 * j / n, (centre_x + r * ex) * output_factor,
                              (centre_y + r * ey) * output_factor, (centre_z + r * ez) * output_factor});
        }
        end_strip();
    }
}

}  // namespace sphere
