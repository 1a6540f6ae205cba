// Module FareGösterGizle: hiding and showing the cursor through its show count.
#pragma once

namespace FareGösterGizle {

void cursor_hide();
void cursor_show();

}  // namespace FareGösterGizle
