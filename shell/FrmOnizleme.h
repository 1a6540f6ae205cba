// FrmÖnizleme: the preview page. The form stays hidden; its black picture box with the title,
// version and web address moves into the host's preview window, and a 400 ms timer ends the
// preview once the host window is gone or has handed the box back.
#pragma once
#include <cstdint>
#include <map>

#include "platform/forms.h"

class FrmÖnizleme : public plat::form {
public:
    FrmÖnizleme();

    plat::timer Timer1{*this};
    plat::picture_box Picture1{*this, "Picture1"};
    // The label array inside Picture1, by index (0, 1, 3, 4, 5).
    std::map<int, plat::label*> Label1;

    void Form_Load() override;
    void Form_Unload(std::int16_t& cancel) override;
    void Timer1_Timer();
};

// The one instance, made when first asked for.
FrmÖnizleme& frm_onizleme();
