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
    // Gives the dialog the focus once it is mapped, where no window manager does it.
    void mapped();

private:
    Window window_ = 0;
    bool wm_ = false;
};

}  // namespace plat::x11
