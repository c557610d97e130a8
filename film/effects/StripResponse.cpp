/*
 * Turns a strip's six filter values into the factors StripResponse takes off, and finds once the
 * float threshold that lets a single-precision comparison answer like one against 1e-7 in double.
 */
#include "film/effects/StripResponse.h"

#include <cmath>

#include "film/ParameterLookup.h"
#include "film/effects/StripResponseVector.h"
#include "model/ParameterKeys.h"

namespace {

const int kFilterKeys[3][6] = {
    {Key::CFr1, Key::CFy1, Key::CFg1, Key::CFc1, Key::CFb1, Key::CFm1},
    {Key::CFr2, Key::CFy2, Key::CFg2, Key::CFc2, Key::CFb2, Key::CFm2},
    {Key::CFr3, Key::CFy3, Key::CFg3, Key::CFc3, Key::CFb3, Key::CFm3},
};

}  // namespace

StripCoefficients ReadStripCoefficients(const ParameterSet& set, int strip) {
    StripCoefficients out;
    for (int s = 0; s < 6; ++s) {
        // strip must be 1, 2 or 3, since it indexes the table; a value of 40 gives 0.6.
        out.c[s] = 1.0f - float(GetIntParameter(set, kFilterKeys[strip - 1][s])) * 0.01f;
    }
    return out;
}

namespace filmsimd {

float HueChromaThreshold() {
    static const float threshold = [] {
        float f = float(1e-7);
        while (!(double(f) > 1e-7)) {
            f = std::nextafter(f, 1.0f);
        }
        return f;
    }();
    return threshold;
}

}  // namespace filmsimd
