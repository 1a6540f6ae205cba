// The carried pictures: JPEG data linked into the executable, so nothing is opened at run time.
#pragma once
#include <cstdint>
#include <span>

namespace carried {

std::span<const std::uint8_t> foto_buyuk();        // panorama, 2048 by 2048
std::span<const std::uint8_t> foto_kucuk();        // panorama, 1024 by 1024
std::span<const std::uint8_t> foto_orta_mesaj();   // start notice for the 2048 panorama, 610 by 80
std::span<const std::uint8_t> foto_dusuk_mesaj();  // start notice for the 1024 panorama, 610 by 80
std::span<const std::uint8_t> yardim();            // help chart, 650 by 286
std::span<const std::uint8_t> icon();              // program icon, 48 by 48

}  // namespace carried
