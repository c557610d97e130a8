/*
 * Folds one task's result into a running one so that the more serious code survives: success gives
 * way to an abort, an abort to an error, and out of memory overrides them all.
 */
#include "imaging/core/VLResult.h"

void CombineRenderResults(VLResult& accumulated, const VLResult& next) {
    switch (next.Value()) {
        case VLResult::kOutOfMemory:
            accumulated = VLResult::kOutOfMemory;
            break;
        case VLResult::kError:
            if (accumulated == VLResult::kSuccess || accumulated == VLResult::kAborted) {
                accumulated = VLResult::kError;
            }
            break;
        case VLResult::kAborted:
            if (accumulated == VLResult::kSuccess) {
                accumulated = VLResult::kAborted;
            }
            break;
        default:
            break;
    }
}
