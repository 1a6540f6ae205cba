#include "assets/carried.h"

#define CARRIED_PICTURE(fn, sym)                                                 \
    extern "C" const std::uint8_t sym##_begin[];                               \
    extern "C" const std::uint8_t sym##_end[];                                 \
    std::span<const std::uint8_t> carried::fn() {                              \
        return {sym##_begin, static_cast<std::size_t>(sym##_end - sym##_begin)}; \
    }

CARRIED_PICTURE(foto_buyuk, quenmira_foto_buyuk)
CARRIED_PICTURE(foto_kucuk, quenmira_foto_kucuk)
CARRIED_PICTURE(foto_orta_mesaj, quenmira_foto_orta_mesaj)
CARRIED_PICTURE(foto_dusuk_mesaj, quenmira_foto_dusuk_mesaj)
CARRIED_PICTURE(yardim, quenmira_yardim)
CARRIED_PICTURE(icon, quenmira_icon)
