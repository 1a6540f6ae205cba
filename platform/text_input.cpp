#include "platform/text_input.h"

#include <X11/Xutil.h>
#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>

#include "platform/x11_context.h"

namespace plat::x11 {

namespace {

constexpr std::size_t first_buffer = 64;

bool utf8_codeset() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Once per process: the user's locale for the character type when it is UTF-8 and Xlib knows
// it, else C.UTF-8. False when Xlib supports neither: then there is no input method.
bool locale_ready() {
    static const bool ready = [] {
        if (setlocale(LC_CTYPE, "") && utf8_codeset() && XSupportsLocale()) return true;
        return setlocale(LC_CTYPE, "C.UTF-8") && utf8_codeset() && XSupportsLocale();
    }();
    return ready;
}

XIM open_method(Display* d) {
    if (!locale_ready()) return nullptr;
    // XMODIFIERS names the user's input method; when it cannot be reached, Xlib's own (the
    // compose sequences of the locale) still serves.
    if (XSetLocaleModifiers("")) {
        if (XIM im = XOpenIM(d, nullptr, nullptr, nullptr)) return im;
    }
    if (!XSetLocaleModifiers("@im=none")) return nullptr;
    return XOpenIM(d, nullptr, nullptr, nullptr);
}

// The styles a dialog can serve: it draws no preedit or status text of its own.
XIC open_context(XIM im, Window w) {
    for (const long style : {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone}) {
        XIC ic = XCreateIC(im, XNInputStyle, style, XNClientWindow, w, XNFocusWindow, w, nullptr);
        if (ic) return ic;
    }
    return nullptr;
}

bool control_characters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

}  // namespace

typed_key::typed_key() : buffer_(first_buffer) {}

typed_key::~typed_key() { explicit_bzero(buffer_.data(), buffer_.size()); }

void text_input::im_closer::operator()(XIM im) const noexcept { XCloseIM(im); }
void text_input::ic_destroyer::operator()(XIC ic) const noexcept { XDestroyIC(ic); }

text_input::text_input(Window window) {
    Display* d = dpy();
    method_.reset(open_method(d));
    if (!method_) return;
    context_.reset(open_context(method_.get(), window));
    if (!context_) return;
    long wanted = 0;
    if (XGetICValues(context_.get(), XNFilterEvents, &wanted, nullptr) == nullptr) event_mask_ = wanted;
    XSetICFocus(context_.get());
}

text_input::~text_input() {
    if (context_) XUnsetICFocus(context_.get());
    context_.reset();  // before its method
    method_.reset();
}

bool text_input::filter(XEvent& event) { return XFilterEvent(&event, None) == True; }

void text_input::read(XKeyEvent& key, typed_key& out) {
    out.length_ = 0;
    out.sym = NoSymbol;
    if (context_) {
        Status status = 0;
        int n = Xutf8LookupString(context_.get(), &key, out.buffer_.data(), static_cast<int>(out.buffer_.size()),
                                  &out.sym, &status);
        if (status == XBufferOverflow) {
            explicit_bzero(out.buffer_.data(), out.buffer_.size());
            out.buffer_.assign(static_cast<std::size_t>(n) + 1, 0);
            n = Xutf8LookupString(context_.get(), &key, out.buffer_.data(), static_cast<int>(out.buffer_.size()),
                                  &out.sym, &status);
        }
        if (status != XLookupKeySym && status != XLookupBoth) out.sym = NoSymbol;
        if (status == XLookupChars || status == XLookupBoth) out.length_ = static_cast<std::size_t>(std::max(n, 0));
    } else {
        // No input method: the keysym the layout gives (group and level applied), as its character.
        char latin1[8] = {};
        XLookupString(&key, latin1, sizeof latin1, &out.sym, nullptr);
        explicit_bzero(latin1, sizeof latin1);
        const int n = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(out.sym), out.buffer_.data(), out.buffer_.size());
        if (n > 1) out.length_ = static_cast<std::size_t>(n - 1);  // without its NUL
    }
    const bool held_command = (key.state & (ControlMask | Mod1Mask)) != 0;
    if (held_command || control_characters(out.text())) {
        explicit_bzero(out.buffer_.data(), out.buffer_.size());
        out.length_ = 0;
    }
}

}  // namespace plat::x11
