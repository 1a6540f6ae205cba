#include "support/keyboard.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstring>
#include <memory>

namespace testenv {

namespace {

struct keyboard_free {
    void operator()(XkbDescPtr k) const noexcept { XkbFreeKeyboard(k, 0, True); }
};

unsigned int num_lock_mask(Display* d) { return XkbKeysymToModifiers(d, XK_Num_Lock); }

}  // namespace

int keycode_of_place(Display* d, const std::string& place) {
    const std::unique_ptr<XkbDescRec, keyboard_free> xkb(XkbGetMap(d, 0, XkbUseCoreKbd));
    if (!xkb || XkbGetNames(d, XkbKeyNamesMask, xkb.get()) != Success || !xkb->names || !xkb->names->keys)
        return 0;
    for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc)
        if (strncmp(xkb->names->keys[kc].name, place.c_str(), XkbKeyNameLength) == 0) return kc;
    return 0;
}

void lock_num_lock(Display* d, bool on) {
    constexpr unsigned int all_modifiers = 0xFF;
    XkbLockModifiers(d, XkbUseCoreKbd, all_modifiers, on ? num_lock_mask(d) : 0);
    XSync(d, False);
}

bool num_lock_is_on(Display* d) {
    XkbStateRec state{};
    XkbGetState(d, XkbUseCoreKbd, &state);
    return (state.locked_mods & num_lock_mask(d)) != 0;
}

}  // namespace testenv
