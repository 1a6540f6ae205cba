// FrmAyarlar: the settings window. There is nothing to set; it shows the help chart in a fixed,
// centred window and has no code of its own.
#pragma once
#include "platform/forms.h"

class FrmAyarlar : public plat::form {
public:
    FrmAyarlar();

    plat::picture_box Picture1{*this, "Picture1"};
};

// The one instance, made when first asked for.
FrmAyarlar& frm_ayarlar();
