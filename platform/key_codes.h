// Virtual-key codes by physical key. The code follows the key's place on the keyboard, never the
// layout: a Turkish or Russian layout gives the same code for the same key as a US one. Places
// are XKB key names ("AC01" the first key of the home row, "KP7", "LSGT" the key beside left
// Shift). Pure tables, no X: internal to platform/.
#pragma once
#include <cstdint>
#include <string_view>

namespace plat::key_codes {

// What a key with no code of its own gives, as on the platform the program first ran on.
inline constexpr std::int16_t VK_NONE = 0xFF;

struct place_code {
    std::int16_t code = 0;         // 0: the name is not a key we know
    std::int16_t numpad_code = 0;  // a keypad digit or point with Num Lock on; 0 for other keys
};

place_code code_of_place(std::string_view xkb_name);

// Keys known by what they do rather than where they are (media and browser keys), and a last
// resort when the server names no key places. 0 when the keysym is not one of them.
std::int16_t code_of_keysym(unsigned long keysym);

// The code a press or release gives: keypad digits and the keypad point give their numpad codes
// while Num Lock is on and Shift is not held; Ctrl+Pause is Cancel.
std::int16_t code_for_event(place_code place, bool num_lock, bool shift, bool ctrl);

}  // namespace plat::key_codes
