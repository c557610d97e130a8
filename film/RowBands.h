#pragma once
// InRowBands: runs one step of a film chain over horizontal bands of a large working image, on
// idle pool threads beside the calling thread (ParallelChunks).
//
// Only for steps that work pixel by pixel at absolute positions: their result does not depend
// on where the bands are cut. The bands are fixed by the image alone (kBandRows rows each), so
// the output is the same however many threads happen to be free. Images under about a million
// samples run the step once over the whole image, as it is.
//
// Progress: the step itself reports when it runs once; over bands the helper reports the share
// of rows done from the calling thread and the step gets no sink. The step's own abort tests
// stop it in any band; the exception reaches the caller.

#include <functional>

#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"

using RowBandStep = std::function<void(Image<float>& band, ProgressUpdateSink* progress)>;

void InRowBands(Image<float>& image, ProgressUpdateSink* progress, const RowBandStep& step);
