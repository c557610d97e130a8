/*
 * Passes the caller's arguments to the shared GaussianBlur with both variant switches on and
 * returns the result object that was handed to that call.
 */
#include "film/effects/FloatBlur.h"

#include "imaging/GaussianBlur.h"

VLResult GaussianBlurFloat(Image<float>& image, double sigma, const AbortTester& abort,
                           bool edgeReplication, ProgressUpdateSink* progress, double from,
                           double to) {
    VLResult result;
    RecursiveBlurVariant variant;
    variant.backwardFromForwardValues = true;
    variant.divideByB0 = true;
    GaussianBlur(result, image, sigma, &abort, edgeReplication, progress, from, to, variant);
    return result;
}
