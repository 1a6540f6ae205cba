// Test helper for the layer's run-time errors: the number a call raised, so a table of cases can
// list the expected number beside each input. Leaves out the error's text.
#pragma once
#include "platform/errors.h"

namespace testenv {

// The number of the plat::basic_error that f raised, or 0 when it raised none.
template <class F>
int error_number(F&& f) {
    try {
        f();
    } catch (const plat::basic_error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace testenv
