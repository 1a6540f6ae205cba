// Typed text for the layer's dialogs, through the X input method: every layout, dead keys and
// compose sequences give their characters, as UTF-8. The locale's character type is set up the
// first time a dialog asks for text, never before. Without an input method the key's keysym is
// turned into its character. Internal to platform/.
#pragma once
#include <X11/Xlib.h>

#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plat::x11 {

// A key press as text: its keysym and the characters it gives. The characters are wiped when
// the object goes, since they may be part of a password.
class typed_key {
public:
    typed_key();
    ~typed_key();
    typed_key(const typed_key&) = delete;
    typed_key& operator=(const typed_key&) = delete;
    KeySym sym = NoSymbol;
    std::string_view text() const { return {buffer_.data(), length_}; }

private:
    friend class text_input;
    std::vector<char> buffer_;
    std::size_t length_ = 0;
};

class text_input {
public:
    // Text typed into `window` (a dialog of ours).
    explicit text_input(Window window);
    ~text_input();
    text_input(const text_input&) = delete;
    text_input& operator=(const text_input&) = delete;

    // The input method takes the events it needs (a dead key, a step of a compose sequence):
    // true when it took this one, which must then be left alone.
    static bool filter(XEvent& event);

    // The keysym and the text of a key press. Keys held with Ctrl or Alt give no text, nor do
    // keys that give control characters (Return, Tab, BackSpace, Esc, Delete).
    void read(XKeyEvent& key, typed_key& out);

    bool through_input_method() const { return context_ != nullptr; }
    // The events the input method needs on the window besides key presses; its owner selects them.
    long event_mask() const { return event_mask_; }

private:
    struct im_closer {
        void operator()(XIM im) const noexcept;
    };
    struct ic_destroyer {
        void operator()(XIC ic) const noexcept;
    };
    std::unique_ptr<std::remove_pointer_t<XIM>, im_closer> method_;
    std::unique_ptr<std::remove_pointer_t<XIC>, ic_destroyer> context_;
    long event_mask_ = 0;
};

}  // namespace plat::x11
