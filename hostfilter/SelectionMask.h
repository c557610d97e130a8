#pragma once
// The selection mask of a run, read once at Start at full resolution and stored at the
// document's sample depth: 8-bit 0..255, 16-bit 0..32768, float 0..1. No mask means everything
// in the filter rectangle is selected. Results are host results (0, 1, -1, -108).

#include <cstdint>

#include "imaging/core/PixelRect.h"
#include "imaging/core/VLImageBuffer.h"

class FilterGlobals;

int32_t ReadSelectionMask(FilterGlobals& globals);

// The smallest rectangle holding every non-zero sample of an 8-bit mask; (0, 0, 0, 0) for none.
PixelRect MaskBoundingBox(const VLImageBuffer& mask);
// Copies the overlap of an 8-bit source into a destination of 1, 2 or 4 bytes per sample.
void CopyMaskOverlap(const VLImageBuffer& source, VLImageBuffer& destination);
