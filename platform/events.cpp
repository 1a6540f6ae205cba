// The one translation from X events into the layer's messages, sent through each window's
// current procedure.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "platform/forms.h"
#include "platform/windows.h"
#include "platform/x11_context.h"

namespace plat::x11 {

namespace {

std::int16_t virtual_key(KeySym sym) {
    if (sym >= XK_F1 && sym <= XK_F24) return static_cast<std::int16_t>(VK_F1 + (sym - XK_F1));
    if (sym >= XK_a && sym <= XK_z) return static_cast<std::int16_t>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<std::int16_t>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<std::int16_t>('0' + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<std::int16_t>(96 + (sym - XK_KP_0));
    switch (sym) {
    case XK_Escape: return VK_ESCAPE;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_space: return VK_SPACE;
    case XK_Tab: return VK_TAB;
    case XK_BackSpace: return VK_BACK;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
    default: return 0;
    }
}

std::int32_t shift_state(unsigned int state) {
    std::int32_t s = 0;
    if (state & ShiftMask) s |= SHIFT_MASK;
    if (state & ControlMask) s |= CTRL_MASK;
    if (state & Mod1Mask) s |= ALT_MASK;
    return s;
}

// The keys and buttons held, as the low word of a mouse message's wParam.
std::int32_t held_keys(unsigned int state) {
    std::int32_t k = 0;
    if (state & Button1Mask) k |= 0x01;
    if (state & Button3Mask) k |= 0x02;
    if (state & ShiftMask) k |= 0x04;
    if (state & ControlMask) k |= 0x08;
    if (state & Button2Mask) k |= 0x10;
    return k;
}

std::int32_t pack_xy(int x, int y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) | static_cast<std::uint32_t>(x & 0xFFFF));
}

}  // namespace

void dispatch_event(XEvent& e) {
    auto& c = ctx();
    const hwnd w = static_cast<hwnd>(e.xany.window);
    switch (e.type) {
    case Expose:
        if (e.xexpose.count == 0 && find_record(w)) send_message(w, WM_PAINT, 0, 0);
        break;
    case ConfigureNotify: {
        window_record* r = find_record(static_cast<hwnd>(e.xconfigure.window));
        // Notices of our own earlier moves come after the newer ones we already made: skip them.
        if (!r || e.xconfigure.serial < r->configure_serial) break;
        const bool changed = r->width != e.xconfigure.width || r->height != e.xconfigure.height;
        if (r->kind != window_kind::form) {
            r->width = e.xconfigure.width;
            r->height = e.xconfigure.height;
        } else if (changed) {
            send_message(static_cast<hwnd>(e.xconfigure.window), WM_SIZE, 0,
                         pack_xy(e.xconfigure.width, e.xconfigure.height));
        }
        break;
    }
    case KeyPress: {
        const KeySym sym = XLookupKeysym(&e.xkey, 0);
        const std::int16_t vk = virtual_key(sym);
        if (vk && find_record(w)) send_message(w, WM_KEYDOWN, vk, shift_state(e.xkey.state));
        break;
    }
    case MotionNotify:
        if (find_record(w)) {
            // Only the newest of a run of motions matters; the handlers read the cursor anyway.
            while (XCheckTypedWindowEvent(c.display.get(), e.xmotion.window, MotionNotify, &e)) {
            }
            send_message(w, WM_MOUSEMOVE, held_keys(e.xmotion.state) | (shift_state(e.xmotion.state) << 16),
                         pack_xy(e.xmotion.x, e.xmotion.y));
        }
        break;
    case ButtonPress:
        if (e.xbutton.button == 4 || e.xbutton.button == 5) {
            const std::int32_t delta = e.xbutton.button == 4 ? WHEEL_DELTA : -WHEEL_DELTA;
            const std::int32_t wparam = static_cast<std::int32_t>(
                (static_cast<std::uint32_t>(delta) << 16) | static_cast<std::uint32_t>(held_keys(e.xbutton.state)));
            // The wheel goes to the window with the keyboard focus, as on the platform the
            // program first ran on; else to the window under the pointer.
            hwnd target = get_focus();
            if (!target) target = find_record(w) ? w : 0;
            if (target) send_message(target, WM_MOUSEWHEEL, wparam, pack_xy(e.xbutton.x_root, e.xbutton.y_root));
        } else if (e.xbutton.button == 1 && find_record(w)) {
            send_message(w, WM_LBUTTONDOWN, held_keys(e.xbutton.state), pack_xy(e.xbutton.x, e.xbutton.y));
        }
        break;
    case ClientMessage:
        if (e.xclient.message_type == c.atoms.wm_protocols &&
            static_cast<Atom>(e.xclient.data.l[0]) == c.atoms.wm_delete_window && find_record(w))
            send_message(w, WM_CLOSE, 0, 0);
        break;
    case DestroyNotify: {
        // A window of ours that a foreign parent took down with it.
        const hwnd gone = static_cast<hwnd>(e.xdestroywindow.window);
        if (window_record* r = find_record(gone); r && r->kind != window_kind::foreign) {
            r->mapped = false;
            r->width = r->height = 0;
        }
        break;
    }
    case FocusIn:
    case FocusOut:
        c.focus_stale = true;
        c.active_stale = true;
        break;
    case PropertyNotify:
        if (e.xproperty.window == c.root) {
            if (e.xproperty.atom == c.atoms.net_active_window) c.active_stale = true;
            if (e.xproperty.atom == c.atoms.net_supporting_wm_check) c.wm_checked_ns = 0;
        }
        break;
    case MapNotify:
        if (window_record* r = find_record(static_cast<hwnd>(e.xmap.window))) r->mapped = true;
        break;
    case UnmapNotify:
        if (window_record* r = find_record(static_cast<hwnd>(e.xunmap.window))) r->mapped = false;
        break;
    default:
        break;
    }
}

}  // namespace plat::x11
