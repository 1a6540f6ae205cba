// The window of a modal box or dialog and the one loop that runs every box and dialog: centred,
// fixed in size, owned by a window when it names one, shown and made active; forgotten and
// destroyed when the object goes. Internal to platform/.
#pragma once
#include <string>

#include "platform/dialog_controls.h"
#include "platform/text_input.h"
#include "platform/x11_context.h"

namespace plat::x11 {

// What a box or dialog makes of its own window: its drawing and its key and button rules.
class dialog_content {
public:
    enum class reply { nothing, repaint, close };
    virtual ~dialog_content() = default;
    virtual void paint(dialog_painter& painter) = 0;
    virtual reply key_pressed(XKeyEvent& key) = 0;
    virtual reply button_pressed(const XButtonEvent& button) = 0;
    // The window manager's close button; the loop ends after it.
    virtual void close_requested() {}
};

class dialog_window {
public:
    dialog_window(const std::string& title, int width, int height, hwnd owner, bool above);
    ~dialog_window();
    dialog_window(const dialog_window&) = delete;
    dialog_window& operator=(const dialog_window&) = delete;
    Window window() const { return window_.id; }
    // Text is typed into the window: it also takes the events the input method asks for.
    void take_text(const text_input& input);

    // The modal loop: runs until the content answers close, a close request comes or another
    // client destroys the window. Meanwhile other windows of ours still repaint and follow their
    // size, state and focus, but no timer fires and no key, button or close request reaches them.
    void run(dialog_content& content);

private:
    // Destroyed and forgotten when the box goes, or when making it fails half way.
    struct owned_window {
        owned_window() = default;
        ~owned_window();
        owned_window(const owned_window&) = delete;
        owned_window& operator=(const owned_window&) = delete;
        Window id = 0;
    };
    owned_window window_;
};

}  // namespace plat::x11
