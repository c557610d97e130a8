/*
 * Builds the tone curve from the parameters and applies it in place to the samples of a float
 * image. Loading parses one text per curve channel, and preparing adds the push to the contrast of
 * channel 0. The apply functions then evaluate the curve pixel by pixel: one takes the first
 * sample through channel 0 only, the other takes up to three colour samples through their own
 * channels and then through channel 0.
 */
#include "film/CurveLookup.h"

#include <algorithm>

#include "film/ParameterLookup.h"
#include "model/ParameterKeys.h"

namespace {

void Finish(ProgressUpdateSink* progress) {
    if (progress != nullptr) {
        progress->Update(1.0);
    }
}

}  // namespace

ToneCurve LoadToneCurveParameters(const ParameterSet& parameters) {
    ToneCurveRecord record;
    // Channels start straight, so a missing text leaves its channel without adjustment.
    for (int channel = 0; channel < kToneCurveChannels; ++channel) {
        record.counts[channel] = 2;
        record.points[channel][1][0] = 1.0f;
        record.points[channel][1][1] = 1.0f;
    }
    // The order fixes the channel numbers: entry 0 is the curve applied to every colour sample,
    // and entries 1 to 3 belong to the first, second and third sample.
    const int keys[kToneCurveChannels] = {Key::CErg, Key::CEre, Key::CEgr, Key::CEbl};
    for (int channel = 0; channel < kToneCurveChannels; ++channel) {
        ToneCurve::ParseChannel(record, channel, GetStringParameter(parameters, keys[channel]));
    }
    ToneCurve curve;
    curve.ImportPoints(record, -1);
    return curve;
}

ToneCurve PrepareToneCurveWithPush(const ParameterSet& parameters) {
    ToneCurve curve = LoadToneCurveParameters(parameters);
    // A third of the push value is added to the contrast already loaded, and the sum is held to
    // -1..1. A contrast of 0.2 with a push of 1.5 gives 0.7; 0.5 with a push of 3 would give 1.5
    // and becomes 1.
    const auto push = static_cast<float>(GetDoubleParameter(parameters, Key::BWpu) / 3);
    curve.SetContrast(0, std::clamp(curve.Contrast(0) + push, -1.0f, 1.0f));
    return curve;
}

void ApplyToneCurveWithPush(ToneCurve& curve, Image<float>& lookup, const AbortTester* abortTester,
                            ProgressUpdateSink* progress) {
    if (!curve.HasEffect()) {
        return;
    }
    const PixelRect& b = lookup.Bounds();
    const int start = lookup.layout.ColorStart();
    for (int y = b.top; y < b.bottom; ++y) {
        if (abortTester != nullptr) {
            abortTester->Test();
        }
        float* pixel = lookup.Row(y) + start;
        // Only the first colour sample changes; the stride steps over whatever else the pixel
        // holds.
        for (int x = b.left; x < b.right; ++x, pixel += lookup.pixelStride) {
            pixel[0] = curve.Evaluate(0, pixel[0]);
        }
        Finish(progress);
    }
}

void ApplyColorToneCurveWithPush(ToneCurve& curve, Image<float>& lookup,
                                 const AbortTester* abortTester, ProgressUpdateSink* progress) {
    if (!curve.HasEffect()) {
        return;
    }
    const PixelRect& b = lookup.Bounds();
    const int start = lookup.layout.ColorStart();
    // The limit keeps images with fewer than three colour channels within their pixel, and leaves
    // a fourth colour channel unchanged.
    const int channels = std::min(3, lookup.layout.colorChannels);
    for (int y = b.top; y < b.bottom; ++y) {
        if (abortTester != nullptr) {
            abortTester->Test();
        }
        float* pixel = lookup.Row(y) + start;
        for (int x = b.left; x < b.right; ++x, pixel += lookup.pixelStride) {
            for (int c = 0; c < channels; ++c) {
                pixel[c] = curve.Evaluate(c + 1, pixel[c]);
            }
            // Channel 0 must come second because it reads the result of the channel's own curve:
            // if that curve lifts 0.2 to 0.4, channel 0 is evaluated at 0.4.
            for (int c = 0; c < channels; ++c) {
                pixel[c] = curve.Evaluate(0, pixel[c]);
            }
        }
        Finish(progress);
    }
}

void ApplyToneCurveWithPush(const ParameterSet& parameters, Image<float>& lookup,
                            const AbortTester* abortTester, ProgressUpdateSink* progress) {
    // The curve is parsed again on every call, so code that applies the same parameters repeatedly
    // can prepare it once and use the other overload.
    ToneCurve curve = PrepareToneCurveWithPush(parameters);
    ApplyToneCurveWithPush(curve, lookup, abortTester, progress);
}

void ApplyColorToneCurveWithPush(const ParameterSet& parameters, Image<float>& lookup,
                                 const AbortTester* abortTester, ProgressUpdateSink* progress) {
    ToneCurve curve = PrepareToneCurveWithPush(parameters);
    ApplyColorToneCurveWithPush(curve, lookup, abortTester, progress);
}
