// Key places come from the XKB key names of the server's keymap (AC01, KP7, LSGT ...): they name
// the key's position whatever the layout or group, and whatever numbers the keycode set gives
// the keys. A name the table does not know is tried through its aliases; a key with no known
// place is known by its first keysym (media keys) or gives the code of an unknown key.
#include "platform/keyboard.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/x11_context.h"

namespace plat::x11 {

namespace {

struct keyboard_free {
    void operator()(XkbDescPtr k) const noexcept { XkbFreeKeyboard(k, 0, True); }
};

constexpr int keycodes = 256;

// The places of the open display's keys; dropped when its keyboard changes or it closes.
struct key_places {
    unsigned int num_lock_mask = 0;
    std::array<key_codes::place_code, keycodes> by_keycode{};
};

std::unique_ptr<key_places> places;

std::string_view name_of(const char (&name)[XkbKeyNameLength]) {
    return {name, strnlen(name, XkbKeyNameLength)};
}

void read_places(Display* d, key_places& kp) {
    kp.num_lock_mask = XkbKeysymToModifiers(d, XK_Num_Lock);
    if (kp.num_lock_mask == 0) kp.num_lock_mask = Mod2Mask;
    // Held keys repeat as presses alone, without a release between them.
    XkbSetDetectableAutoRepeat(d, True, nullptr);
    const std::unique_ptr<XkbDescRec, keyboard_free> xkb(XkbGetMap(d, 0, XkbUseCoreKbd));
    if (xkb && XkbGetNames(d, XkbKeyNamesMask | XkbKeyAliasesMask, xkb.get()) == Success && xkb->names &&
        xkb->names->keys) {
        const XkbNamesPtr names = xkb->names;
        for (int kc = xkb->min_key_code; kc <= xkb->max_key_code && kc < keycodes; ++kc) {
            const std::string_view name = name_of(names->keys[kc].name);
            key_codes::place_code code = key_codes::code_of_place(name);
            for (int a = 0; code.code == 0 && names->key_aliases && a < names->num_key_aliases; ++a)
                if (name_of(names->key_aliases[a].real) == name)
                    code = key_codes::code_of_place(name_of(names->key_aliases[a].alias));
            if (code.code == 0)
                code.code = key_codes::code_of_keysym(XkbKeycodeToKeysym(d, static_cast<KeyCode>(kc), 0, 0));
            if (code.code == 0) code.code = key_codes::VK_NONE;
            kp.by_keycode[static_cast<std::size_t>(kc)] = code;
        }
        return;
    }
    // No XKB on the server: the key's first two keysyms are all there is.
    int min = 0, max = 0, per_key = 0;
    XDisplayKeycodes(d, &min, &max);
    const x_unique<KeySym> syms(XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per_key));
    for (int kc = min; syms && per_key > 0 && kc <= max && kc < keycodes; ++kc) {
        const KeySym* key = syms.get() + (kc - min) * per_key;
        auto& code = kp.by_keycode[static_cast<std::size_t>(kc)];
        code.code = key_codes::code_of_keysym(key[0]);
        if (code.code == 0) code.code = key_codes::VK_NONE;
        if (per_key > 1 && ((key[1] >= XK_KP_0 && key[1] <= XK_KP_9) || key[1] == XK_KP_Decimal))
            code.numpad_code = key_codes::code_of_keysym(key[1]);
    }
}

const key_places& current_places(Display* d) {
    if (!places) {
        places = std::make_unique<key_places>();
        read_places(d, *places);
    }
    return *places;
}

}  // namespace

std::int16_t virtual_key_of(const XKeyEvent& key) {
    const key_places& kp = current_places(key.display);
    const key_codes::place_code place = key.keycode < keycodes ? kp.by_keycode[key.keycode] : key_codes::place_code{};
    if (place.code == 0) return key_codes::VK_NONE;
    // The lock state is the one the event carries, not what the keyboard shows now.
    return key_codes::code_for_event(place, (key.state & kp.num_lock_mask) != 0, (key.state & ShiftMask) != 0,
                                     (key.state & ControlMask) != 0);
}

void keyboard_changed() { places.reset(); }

}  // namespace plat::x11
