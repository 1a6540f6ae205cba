// The window of a modal box or dialog: centred, fixed in size, owned by a window when it names
// one, shown and made active; forgotten and destroyed when the object goes. Internal to platform/.
#pragma once
#include <string>

#include "platform/x11_context.h"

namespace plat::x11 {

class dialog_window {
public:
    dialog_window(const std::string& title, int width, int height, hwnd owner, bool above);
    ~dialog_window();
    dialog_window(const dialog_window&) = delete;
    dialog_window& operator=(const dialog_window&) = delete;
    Window window() const { return window_; }
    // Makes the dialog the active window once it is mapped.
    void mapped();

private:
    Window window_ = 0;
};

}  // namespace plat::x11
