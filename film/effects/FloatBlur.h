#pragma once
// The Gaussian blur of the film effects' float working images, in place, with the standard
// deviation sigma in pixels of the image.
//
// It is the image core's blur (imaging/GaussianBlur.h: regimes, coefficients, borders, pass
// order, the 5 x 5 path for sigma below 0.5) in the variant the film effects need: each line's
// backward recursion starts from the forward values of its last three samples, so a constant
// image stays constant, and the recursion divides by b0 exactly as written. Every channel, alpha
// included, is blurred by the recursive path; the 5 x 5 path keeps alpha and transparent pixels.
//
// Abort and progress: the recursive path reports progress and asks the tester before every line
// and throws RenderAbortException (lines already filtered stay filtered); the 5 x 5 path asks at
// the top of every column and returns 1, leaving later columns unblurred.
//
// Working memory per call: recursive path, one block of 16 lines of (longest side + 2 x border)
// doubles, the border being max(10, 6 sigma) samples with edge replication; 5 x 5 path, a copy
// of the image grown by 2 on every side plus five rows of doubles per channel. Reads no pixel
// outside the image: a tile blurred with a margin matches the untiled result where the margin
// covers the kernel's reach.

#include "imaging/core/AbortTester.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "imaging/core/VLResult.h"

// progress may be null; values run from `from` to `to`. Result 0, or 1 when the 5 x 5 path
// stopped on the abort tester. Throws std::bad_alloc for its buffers.
VLResult GaussianBlurFloat(Image<float>& image, double sigma, const AbortTester& abort,
                           bool edgeReplication, ProgressUpdateSink* progress, double from,
                           double to);
