// The password dialogs: fields of masked text, OK and Cancel, a line for what went wrong.
#include "platform/password_provider.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <poll.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog_window.h"
#include "platform/message_box.h"
#include "platform/password_store.h"
#include "platform/text_input.h"
#include "platform/windows.h"
#include "platform/x11_context.h"

namespace plat {

using namespace x11;

namespace {

// Text typed into a password field. Its storage is reserved once so it never moves, and it is
// wiped when the field goes.
class secret_text {
public:
    static constexpr std::size_t limit = 255;
    secret_text() { text_.reserve(limit + 4); }
    ~secret_text() { wipe(); }
    secret_text(const secret_text&) = delete;
    secret_text& operator=(const secret_text&) = delete;
    void append(const char* utf8, std::size_t n) {
        if (text_.size() + n <= limit) text_.append(utf8, n);
    }
    void erase_last() {
        while (!text_.empty()) {
            const unsigned char c = static_cast<unsigned char>(text_.back());
            text_.back() = 0;
            text_.pop_back();
            if ((c & 0xC0) != 0x80) break;  // stop at the first byte of a character
        }
    }
    void wipe() {
        if (text_.capacity()) explicit_bzero(text_.data(), text_.capacity());
        text_.clear();
    }
    std::size_t characters() const {
        std::size_t n = 0;
        for (char c : text_) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n;
    }
    std::string_view view() const { return text_; }

private:
    std::string text_;
};

struct field {
    std::string caption;
    secret_text text;
};

enum class outcome { ok, cancel };

class password_dialog {
public:
    password_dialog(std::string title, std::vector<std::string> captions, hwnd owner)
        : title_(std::move(title)), owner_(owner) {
        for (auto& c : captions) {
            fields_.push_back(std::make_unique<field>());
            fields_.back()->caption = std::move(c);
        }
    }
    ~password_dialog() { close(); }
    password_dialog(const password_dialog&) = delete;
    password_dialog& operator=(const password_dialog&) = delete;

    // Runs until OK or Cancel; `accept` checks the fields on OK and gives an error text to keep
    // the dialog open, or an empty text to close it.
    template <typename Accept>
    outcome run(Accept&& accept) {
        open();
        auto& c = ctx();
        Display* d = c.display.get();
        ++c.modal_depth;
        std::optional<outcome> result;
        while (!result) {
            XFlush(d);
            while (!result && XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (text_input::filter(e)) continue;
                if (e.xany.window != window_->window()) {
                    if (e.type == Expose || e.type == DestroyNotify || e.type == ConfigureNotify) dispatch_event(e);
                    continue;
                }
                result = handle(e, accept);
            }
            if (result) break;
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 200);
        }
        --c.modal_depth;
        close();
        return *result;
    }

    field& at(std::size_t i) { return *fields_[i]; }
    void clear_fields() {
        for (auto& f : fields_) f->text.wipe();
        focus_ = 0;
    }
    void focus(std::size_t i) { focus_ = i; }

private:
    static constexpr int width = 380, row = 34, top = 20, field_x = 170, field_w = 190, field_h = 24;

    int height() const { return top + row * static_cast<int>(fields_.size()) + 30 + 50; }
    int message_y() const { return top + row * static_cast<int>(fields_.size()) + 12; }
    int buttons_y() const { return height() - 40; }
    int ok_x() const { return width - 190; }
    int cancel_x() const { return width - 100; }

    void open() {
        window_.emplace(title_, width, height(), owner_, false);
        input_.emplace(window_->window());
    }

    void close() {
        input_.reset();  // before the window it reads
        window_.reset();
    }

    void paint() {
        Display* d = dpy();
        const Window w = window_->window();
        XftFont* font = open_font("Liberation Sans", 9, false);
        GC gc = XCreateGC(d, w, 0, nullptr);
        XClearWindow(d, w);
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const int y = top + row * static_cast<int>(i);
            draw_text(w, font, 16, y + 17, fields_[i]->caption, 0x00000000);
            XSetForeground(d, gc, pixel_of(0x00FFFFFF));
            XFillRectangle(d, w, gc, field_x, y, field_w, field_h);
            XSetForeground(d, gc, pixel_of(i == focus_ ? 0x00D77800 : 0x00808080));
            XDrawRectangle(d, w, gc, field_x, y, field_w, field_h);
            const std::string mask(std::min<std::size_t>(fields_[i]->text.characters(), 24), '*');
            draw_text(w, font, field_x + 6, y + 17, mask, 0x00000000);
        }
        if (!message_.empty()) draw_text(w, font, 16, message_y() + 12, message_, 0x000000C0);
        for (int k = 0; k < 2; ++k) {
            const int x = k == 0 ? ok_x() : cancel_x();
            XSetForeground(d, gc, pixel_of(0x00E1E1E1));
            XFillRectangle(d, w, gc, x, buttons_y(), 80, 26);
            XSetForeground(d, gc, pixel_of(k == 0 ? 0x00D77800 : 0x00808080));
            XDrawRectangle(d, w, gc, x, buttons_y(), 80, 26);
            const std::string label = k == 0 ? "Tamam" : "İptal";
            const auto ts = measure_text(font, label);
            draw_text(w, font, x + (80 - ts.width) / 2, buttons_y() + 18, label, 0x00000000);
        }
        XFreeGC(d, gc);
    }

    template <typename Accept>
    std::optional<outcome> handle(XEvent& e, Accept& accept) {
        switch (e.type) {
        case Expose:
            if (e.xexpose.count == 0) paint();
            break;
        case MapNotify:
            window_->mapped();
            break;
        case ClientMessage:
            if (static_cast<Atom>(e.xclient.data.l[0]) == ctx().atoms.wm_delete_window) return outcome::cancel;
            break;
        case ButtonPress: {
            const int bx = e.xbutton.x, by = e.xbutton.y;
            if (by >= buttons_y() && by < buttons_y() + 26) {
                if (bx >= ok_x() && bx < ok_x() + 80) return submit(accept);
                if (bx >= cancel_x() && bx < cancel_x() + 80) return outcome::cancel;
            }
            for (std::size_t i = 0; i < fields_.size(); ++i) {
                const int y = top + row * static_cast<int>(i);
                if (bx >= field_x && bx < field_x + field_w && by >= y && by < y + field_h) focus_ = i;
            }
            paint();
            break;
        }
        case KeyPress: {
            typed_key key;
            input_->read(e.xkey, key);
            const KeySym sym = key.sym;
            if (sym == XK_Escape) return outcome::cancel;
            if (sym == XK_Return || sym == XK_KP_Enter) return submit(accept);
            if (sym == XK_Tab || sym == XK_ISO_Left_Tab) {
                const bool back = (e.xkey.state & ShiftMask) || sym == XK_ISO_Left_Tab;
                focus_ = (focus_ + (back ? fields_.size() - 1 : 1)) % fields_.size();
            } else if (sym == XK_BackSpace) {
                fields_[focus_]->text.erase_last();
            } else if (!key.text().empty()) {
                fields_[focus_]->text.append(key.text().data(), key.text().size());
            }
            paint();
            break;
        }
        default:
            break;
        }
        return std::nullopt;
    }

    template <typename Accept>
    std::optional<outcome> submit(Accept& accept) {
        message_ = accept(*this);
        if (message_.empty()) return outcome::ok;
        paint();
        return std::nullopt;
    }

    std::string title_;
    hwnd owner_;
    std::vector<std::unique_ptr<field>> fields_;
    std::size_t focus_ = 0;
    std::string message_;
    std::optional<dialog_window> window_;
    std::optional<text_input> input_;
};

}  // namespace

namespace {

constexpr const char* change_title = "Ekran Koruyucusu Parolasını Değiştir";

// A store we cannot read is said so plainly, and left as it is for the user to look at.
bool refuse_unreadable_store(hwnd parent) {
    const std::string path = password_store::file_path().string();
    std::string why;
    switch (password_store::stored_kind()) {
    case password_store::kind::foreign_hash: why = path + " dosyasındaki kayıt bu programın yazdığı türden değil."; break;
    case password_store::kind::not_a_file: why = path + " bu kullanıcıya ait sıradan bir dosya değil."; break;
    default: return false;
    }
    message_box("Kayıtlı parola okunamıyor, parola değiştirilmedi.\n" + why, MB_OK | MB_ICONEXCLAMATION, {}, parent);
    return true;
}

}  // namespace

std::int32_t pwd_change_password(std::string_view provider, hwnd parent, std::uint32_t, std::uint32_t) {
    if (provider != "SCRSAVE") return 0;
    if (refuse_unreadable_store(parent)) return 0;
    const bool has_old = password_store::is_set();
    std::vector<std::string> captions;
    if (has_old) captions.emplace_back("Eski parola:");
    captions.emplace_back("Yeni parola:");
    captions.emplace_back("Yeni parola (tekrar):");
    password_dialog dialog(change_title, captions, parent);
    bool stored = false;
    const outcome o = dialog.run([&](password_dialog& dlg) -> std::string {
        const std::size_t first_new = has_old ? 1 : 0;
        if (has_old && !password_store::verify(dlg.at(0).text.view())) {
            dlg.clear_fields();
            return "Eski parola yanlış.";
        }
        if (dlg.at(first_new).text.view() != dlg.at(first_new + 1).text.view()) {
            dlg.at(first_new).text.wipe();
            dlg.at(first_new + 1).text.wipe();
            dlg.focus(first_new);
            return "Yeni parolalar birbirini tutmuyor.";
        }
        if (!password_store::store(dlg.at(first_new).text.view())) return "Parola kaydedilemedi.";
        stored = true;
        return {};
    });
    return o == outcome::ok && stored ? 1 : 0;
}

std::int32_t verify_screen_save_pwd(hwnd owner) {
    if (!password_store::is_set()) return 1;
    password_dialog dialog("Ekran Koruyucusu Parolası", {"Parola:"}, owner);
    const outcome o = dialog.run([](password_dialog& dlg) -> std::string {
        if (password_store::verify(dlg.at(0).text.view())) return {};
        dlg.clear_fields();
        return "Parola yanlış.";
    });
    return o == outcome::ok ? 1 : 0;
}

}  // namespace plat
