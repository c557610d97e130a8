#pragma once
// Gaussian blur of float working images, in place, with the standard deviation sigma given in
// pixels of the image.
//
// Regimes: sigma < 0.01 changes nothing; sigma < 0.5 runs a direct 5 x 5 convolution; from 0.5
// on the third-order recursive Gaussian of Young and van Vliet runs along rows and then columns,
// one channel after the other (alpha too), at a cost per pixel that does not depend on sigma.
// The recursion is carried out in double precision exactly as the sequential formulas say: the
// lines are only processed many at a time, each in its own vector lane.
//
// Edges: with edgeReplication the image continues with its edge values (each line padded with
// its first and last sample in the recursive path; mirrored in the 5 x 5 path), otherwise with
// zeros. Nothing is clamped.
//
// Abort and progress: the recursive path reports progress and asks the abort tester before every
// line and throws RenderAbortException (lines already filtered stay filtered); the 5 x 5 path
// asks at the top of every column and returns 1, leaving later columns unblurred.
//
// Working memory per call: recursive path, one block of lines of (longest side + 2 x pad)
// doubles x 16 lanes (pad = max(10, 6 sigma) with edge replication, max(3, 3 sigma) without);
// 5 x 5 path, a copy of the image grown by 2 on every side. Reads no pixel outside the image:
// a tile blurred with a margin equals the untiled result wherever the margin covers the reach
// of the kernel (about 3 sigma of the exponential tail for a float tolerance).

#include "imaging/core/AbortTester.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "imaging/core/VLResult.h"

struct RecursiveGaussianCoefficients {
    double q = 0.0;
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double b3 = 0.0;
    double B = 0.0;
};

RecursiveGaussianCoefficients ComputeRecursiveGaussian(double sigma);

// Samples added at each end of a line by the recursive path.
int BlurPadLength(double sigma, bool edgeReplication);

// progress may be null; values run from `from` to `to`. Result 0, or 1 when the 5 x 5 path
// stopped on the abort tester. Throws std::bad_alloc for its buffers.
VLResult GaussianBlurFloat(Image<float>& image, double sigma, const AbortTester& abort,
                           bool edgeReplication, ProgressUpdateSink* progress, double from,
                           double to);

// The 5 x 5 path alone (meant for sigma in 0.01 .. 0.5). Pixels whose alpha is exactly 0 are
// skipped and alpha is never changed.
VLResult GaussianBlurSmallKernel(double sigma, Image<float>& image, const AbortTester& abort,
                                 bool edgeReplication, ProgressUpdateSink* progress, double from,
                                 double to);
