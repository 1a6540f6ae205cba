// The screen-saver password provider "SCRSAVE": a small modal dialog owned by a window (a handle
// that names no window means no owner) that changes or checks the password kept by
// password_store. Input is masked, and every buffer that held a password is wiped. Other providers
// are not known: they give 0.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/basic.h"

namespace plat {

// Asks for the current password (when one is set) and the new one twice. Non-zero when a new
// password was stored, 0 when the user cancelled or nothing could be stored.
std::int32_t pwd_change_password(std::string_view provider, hwnd parent, std::uint32_t reserved1,
                                 std::uint32_t reserved2);

// Asks for the password; non-zero when it was given correctly or none is set, 0 otherwise.
std::int32_t verify_screen_save_pwd(hwnd owner);

}  // namespace plat
