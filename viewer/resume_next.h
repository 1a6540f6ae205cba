// A step of a procedure that passes over its own failure and goes on with the next step.
#pragma once
#include "platform/errors.h"

template <typename Step>
void resume_next(Step&& step) {
    try {
        step();
    } catch (const plat::basic_error&) {
        // passed over on purpose
    }
}
