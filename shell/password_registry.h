// Reading the screen-saver password setting of the current user from the registry.
// The routines keep no state between calls and never write to the registry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace EkranKoruYordam {

// One registry value as text, or the empty text when the root key is not one of the seven
// predefined roots (nothing is asked then), the key or the value is missing, or the data are
// longer than 255 bytes. A REG_DWORD comes as its number with at least three digits ("042"),
// cut like every other type to its byte count less one; data of no bytes give the empty text.
std::string registry_value_read(std::int32_t root_key, std::string_view sub_key,
                                std::string_view value_name);

// True (-1) when "ScreenSaveUsePassword" under the current user's "Control Panel\Desktop"
// begins with a number other than 0, else False (0); a missing setting is False.
std::int16_t password_in_use();

}  // namespace EkranKoruYordam
