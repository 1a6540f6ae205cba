// Form1: the full-screen viewer. Its settings and controls, the view state shared by the viewer's
// procedures, and the events and methods that carry the run from the load to the end.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/forms.h"

class Form1 : public plat::form {
public:
    Form1();

    // Controls, in the order of the form.
    plat::timer Timer1{*this};
    plat::picture_box Picture2{*this, "Picture2"};
    plat::picture_box Picture1{*this, "Picture1"};
    plat::timer Timer2{*this};
    plat::picture_box Foto_Orta_Mesaj{Picture1, "Foto_Orta_Mesaj"};
    plat::picture_box Foto_Dusuk_Mesaj{Picture1, "Foto_Dusuk_Mesaj"};
    plat::picture_box Foto_Kucuk{Picture1, "Foto_Kucuk"};
    plat::picture_box Foto_Buyuk{Picture1, "Foto_Buyuk"};
    plat::label& Label1;

    // The view state.
    float last_mouse_x = 0, last_mouse_y = 0;
    std::int16_t tour_tick = 0;
    std::int32_t field_of_view = 0;
    std::vector<std::int32_t> texture_ids;
    float sphere_scale = 0;
    float rot_x = 0, rot_y = 0, rot_z = 0;
    float eye_x = 0, eye_y = 0, eye_z = 0;
    float centre_x = 0, centre_y = 0, centre_z = 0;

    // Events of the form.
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_Unload(std::int16_t& cancel) override;
    void Form_Terminate() override;
    void Timer2_Timer();
    [[noreturn]] void viewer_exit();

    // OpenGL set-up and the texture.
    void opengl_ayarlar1();
    void LoadGLTextures();

    // The sphere and the frame.
    void Objekt();
    void Picture1_Paint();

    // View transforms and the two redraws.
    void otoc();
    void Pohled();
    void kamera();
    void view_refresh();
    void list_redraw();

    // The tour.
    void Timer1_Timer();

    // Keys.
    void key_isle(std::int16_t& KeyCode);

    // Mouse and wheel.
    void opengl_hareket(std::int32_t& X, std::int32_t& Y);
    void scroll_move(std::int32_t wParam);

    // The copy into the system folder.
    void ekran_koruyucu_yap();

private:
    void show_help_picture();
    void picture_box_mouse_move();
};

// The one instance, made when first asked for.
Form1& form1();
bool form1_exists();
