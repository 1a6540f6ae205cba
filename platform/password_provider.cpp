// The password dialogs: fields of masked text, OK and Cancel, a line for what went wrong.
#include "platform/password_provider.h"

#include <X11/keysym.h>
#include <string.h>

#include <algorithm>
#include <functional>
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

// The dialog's layout and key rules: Tab moves between the fields, Enter or OK submits, Esc,
// Cancel or the close button cancels.
class password_dialog : public dialog_content {
public:
    // `accept` checks the fields on OK and gives an error text to keep the dialog open, or an
    // empty text to close it.
    using acceptor = std::function<std::string(password_dialog&)>;

    password_dialog(std::string title, std::vector<std::string> captions, hwnd owner)
        : title_(std::move(title)), owner_(owner) {
        for (auto& c : captions) {
            fields_.push_back(std::make_unique<field>());
            fields_.back()->caption = std::move(c);
        }
    }
    ~password_dialog() override { close(); }
    password_dialog(const password_dialog&) = delete;
    password_dialog& operator=(const password_dialog&) = delete;

    // Runs until OK is accepted or the dialog is cancelled.
    outcome run(acceptor accept) {
        accept_ = std::move(accept);
        result_ = outcome::cancel;
        window_.emplace(title_, width, height(), owner_, false);
        input_.emplace(window_->window());
        window_->take_text(*input_);
        window_->run(*this);
        close();
        return result_;
    }

    field& at(std::size_t i) { return *fields_[i]; }
    void clear_fields() {
        for (auto& f : fields_) f->text.wipe();
        focus_ = 0;
    }
    void focus(std::size_t i) { focus_ = i; }

    void paint(dialog_painter& p) override {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const control_rect box = field_rect(i);
            p.text(16, box.y + 17, fields_[i]->caption);
            p.field(box, std::string(std::min<std::size_t>(fields_[i]->text.characters(), 24), '*'), i == focus_);
        }
        if (!message_.empty()) p.text(16, message_y() + 12, message_, dialog_error_text);
        p.button(ok_rect(), "Tamam", true);
        p.button(cancel_rect(), "İptal", false);
    }

    reply key_pressed(XKeyEvent& e) override {
        typed_key key;
        input_->read(e, key);
        const KeySym sym = key.sym;
        if (sym == XK_Escape) return reply::close;
        if (sym == XK_Return || sym == XK_KP_Enter) return submit();
        if (sym == XK_Tab || sym == XK_ISO_Left_Tab) {
            const bool back = (e.state & ShiftMask) || sym == XK_ISO_Left_Tab;
            focus_ = (focus_ + (back ? fields_.size() - 1 : 1)) % fields_.size();
        } else if (sym == XK_BackSpace) {
            fields_[focus_]->text.erase_last();
        } else if (!key.text().empty()) {
            fields_[focus_]->text.append(key.text().data(), key.text().size());
        }
        return reply::repaint;
    }

    reply button_pressed(const XButtonEvent& b) override {
        if (ok_rect().contains(b.x, b.y)) return submit();
        if (cancel_rect().contains(b.x, b.y)) return reply::close;
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (field_rect(i).contains(b.x, b.y)) focus_ = i;
        return reply::repaint;
    }

private:
    static constexpr int width = 380, row = 34, top = 20, field_x = 170, field_w = 190, field_h = 24;

    int height() const { return top + row * static_cast<int>(fields_.size()) + 30 + 50; }
    int message_y() const { return top + row * static_cast<int>(fields_.size()) + 12; }
    control_rect field_rect(std::size_t i) const { return {field_x, top + row * static_cast<int>(i), field_w, field_h}; }
    control_rect ok_rect() const { return {width - 190, height() - 40, button_width, button_height}; }
    control_rect cancel_rect() const { return {width - 100, height() - 40, button_width, button_height}; }

    reply submit() {
        message_ = accept_(*this);
        if (!message_.empty()) return reply::repaint;
        result_ = outcome::ok;
        return reply::close;
    }

    void close() {
        input_.reset();  // before the window it reads
        window_.reset();
    }

    std::string title_;
    hwnd owner_;
    std::vector<std::unique_ptr<field>> fields_;
    std::size_t focus_ = 0;
    std::string message_;
    acceptor accept_;
    outcome result_ = outcome::cancel;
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
