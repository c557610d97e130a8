/*
 * Rescales fractions linearly into a target's subrange: from 0.5, to 0.75 and x = 0.5 report
 * 0.625.
 */
#include "imaging/core/Progress.h"

void ProgressRange::Update(double x) {
    if (target != nullptr) {
        target->Update(from + (to - from) * x);
    }
}
