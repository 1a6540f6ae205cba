// The one translation from X events into the layer's messages, sent through each window's
// current procedure.
#include "platform/app.h"
#include "platform/forms.h"
#include "platform/keyboard.h"
#include "platform/message_words.h"
#include "platform/windows.h"
#include "platform/x11_context.h"

#include <utility>
#include <vector>

namespace plat::x11 {

namespace {

std::int32_t shift_state(unsigned int state) {
    std::int32_t s = 0;
    if (state & ShiftMask) s |= SHIFT_MASK;
    if (state & ControlMask) s |= CTRL_MASK;
    if (state & Mod1Mask) s |= ALT_MASK;
    return s;
}

// The keys and buttons held, as the low word of a mouse message's wParam.
std::uint16_t held_keys(unsigned int state) {
    std::uint16_t k = 0;
    if (state & Button1Mask) k |= MK_LBUTTON;
    if (state & Button3Mask) k |= MK_RBUTTON;
    if (state & ShiftMask) k |= MK_SHIFT;
    if (state & ControlMask) k |= MK_CONTROL;
    if (state & Button2Mask) k |= MK_MBUTTON;
    return k;
}

// The wheel's buttons: 4 turns it away from the user, 5 toward.
constexpr unsigned int wheel_away = Button4, wheel_toward = Button5;

}  // namespace

bool is_close_request(const XEvent& e) {
    const auto& a = ctx().atoms;
    return e.type == ClientMessage && e.xclient.message_type == a.wm_protocols && e.xclient.format == 32 &&
           static_cast<Atom>(e.xclient.data.l[0]) == a.wm_delete_window;
}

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
                         size_lparam(e.xconfigure.width, e.xconfigure.height));
        }
        break;
    }
    case KeyPress:
    case KeyRelease:
        if (find_record(w))
            send_message(w, e.type == KeyPress ? WM_KEYDOWN : WM_KEYUP, virtual_key_of(e.xkey),
                         shift_state(e.xkey.state));
        break;
    case MappingNotify:
        if (e.xmapping.request != MappingPointer) {
            XRefreshKeyboardMapping(&e.xmapping);
            keyboard_changed();
        }
        break;
    case MotionNotify:
        if (find_record(w)) {
            // Only the newest of a run of motions matters; the handlers read the cursor anyway. The
            // older ones already queued for this window are dropped here, on the main loop's path
            // (no modal loop lets motion through).
            while (XCheckTypedWindowEvent(c.display.get(), e.xmotion.window, MotionNotify, &e)) {
            }
            // The high word carries the shift state, Alt included, which the held keys lack.
            send_message(w, WM_MOUSEMOVE, make_words(held_keys(e.xmotion.state), shift_state(e.xmotion.state)),
                         point_lparam(e.xmotion.x, e.xmotion.y));
        }
        break;
    case ButtonPress:
        if (e.xbutton.button == wheel_away || e.xbutton.button == wheel_toward) {
            const int distance = e.xbutton.button == wheel_away ? WHEEL_DELTA : -WHEEL_DELTA;
            const std::int32_t wparam = wheel_wparam(distance, held_keys(e.xbutton.state));
            // The wheel goes to the window with the keyboard focus, as on the platform the
            // program first ran on; else to the window under the pointer.
            hwnd target = get_focus();
            if (!target) target = find_record(w) ? w : 0;
            if (target) send_message(target, WM_MOUSEWHEEL, wparam, point_lparam(e.xbutton.x_root, e.xbutton.y_root));
        } else if (e.xbutton.button == Button1 && find_record(w)) {
            send_message(w, WM_LBUTTONDOWN, held_keys(e.xbutton.state), point_lparam(e.xbutton.x, e.xbutton.y));
        }
        break;
    case ClientMessage:
        if (is_close_request(e) && find_record(w)) send_message(w, WM_CLOSE, 0, 0);
        break;
    case DestroyNotify: {
        // We forget our windows as we destroy them: one still known went by another client's hand.
        const hwnd gone = static_cast<hwnd>(e.xdestroywindow.window);
        window_record* r = find_record(gone);
        if (!r || r->kind == window_kind::foreign) break;
        r->mapped = false;
        r->width = r->height = 0;
        // A form whose window or one of whose boxes was destroyed unloads as a close would unload
        // it. A box whose parent went with it waits for the parent's own notice, or, inside a
        // foreign window (the preview's host), for its form's watch of that window. Dialogs
        // answer for their own windows.
        // While a box is open the handler that opened it is still running on that form: the form
        // goes once the box has.
        form* owner = r->owner_form;
        if (!owner) break;
        if (r->kind == window_kind::form || (r->kind == window_kind::picture_box && is_window(r->parent))) {
            if (c.modal_depth > 0) c.destroyed_while_modal.push_back(owner->container_window());
            else owner->window_destroyed();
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
        if (window_record* r = find_record(static_cast<hwnd>(e.xmap.window))) {
            r->mapped = true;
            if (r->activate_when_mapped) {
                r->activate_when_mapped = false;
                activate_window(e.xmap.window);
            }
        }
        break;
    case UnmapNotify:
        if (window_record* r = find_record(static_cast<hwnd>(e.xunmap.window))) r->mapped = false;
        break;
    default:
        break;
    }
}

void unload_forms_destroyed_while_modal() {
    auto& c = ctx();
    if (c.modal_depth > 0 || c.destroyed_while_modal.empty()) return;
    const std::vector<hwnd> gone = std::exchange(c.destroyed_while_modal, {});
    // A form unloaded or loaded again meanwhile has no record under its old window.
    for (const hwnd w : gone) {
        window_record* r = find_record(w);
        if (!r || r->kind != window_kind::form || !r->owner_form) continue;
        try {
            r->owner_form->window_destroyed();
        } catch (const basic_error& err) {
            report_unhandled_error(err);
        }
    }
}

}  // namespace plat::x11
