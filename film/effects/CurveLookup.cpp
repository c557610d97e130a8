/*
 * Builds tone-curve lookup tables and applies them to image samples. The curve is parsed from the
 * parameters, its RGB contrast is shifted by the push setting, and the result is evaluated in
 * place over a lookup that initially holds a ramp. The apply functions copy the lookup's channels
 * into plain tables and interpolate in them for each sample. A lookup must be fully built before
 * it is applied, because the tables are copies taken at the start of each call.
 */
#include "film/effects/CurveLookup.h"

#include <algorithm>
#include <vector>

#include "film/ParameterLookup.h"
#include "model/ParameterKeys.h"

namespace {

// Each build calls this after a row; a lookup has a single row, so 1.0 is right at that point. The
// sink is optional.
void Finish(ProgressUpdateSink* progress) {
    if (progress != nullptr) {
        progress->Update(1.0);
    }
}

// One channel of a lookup as a contiguous table.
std::vector<float> LookupChannel(const Image<float>& lookup, int channel) {
    // Reads the top row only, one entry per pixel of width. The caller must have ruled out empty
    // bounds.
    const PixelRect& b = lookup.Bounds();
    std::vector<float> table(static_cast<size_t>(b.Width()));
    const float* pixel = lookup.Row(b.top) + lookup.layout.ColorStart() + channel;
    for (float& entry : table) {
        entry = *pixel;
        pixel += lookup.pixelStride;
    }
    return table;
}

// Linear interpolation in a table of n entries at v x (n - 1). The position is limited to
// -1 .. n first: that changes no result (beyond either end both neighbours are the end entry)
// but keeps the integer conversion defined for huge values and NaN (which gives the first entry).
inline float Interpolate(const float* table, int n, float last, float v) {
    float x = v * last;
    x = x > -1.0f ? (x < static_cast<float>(n) ? x : static_cast<float>(n)) : -1.0f;
    // The cast truncates towards zero, so a position between -1 and 0 gives g = 0 and a negative
    // fraction, which continues the first segment. At position n both indices clamp to n - 1 and
    // the difference vanishes.
    const int g = static_cast<int>(x);
    const int i0 = std::clamp(g, 0, n - 1);
    const int i1 = std::clamp(g + 1, 0, n - 1);
    // With 10000 entries, v = 0.5 gives position 4999.5, so the result lies halfway between
    // entries 4999 and 5000.
    return table[i0] + (x - static_cast<float>(g)) * (table[i1] - table[i0]);
}

}  // namespace

void ApplyNeutralCurveLimit(Image<float>& image, int channels) {
    const PixelRect& b = image.Bounds();
    // Limits the request to the colour samples a pixel really has, so the inner loop never runs
    // into the next pixel.
    channels = std::min(channels, static_cast<int>(image.layout.colorChannels));
    if (b.IsEmpty() || channels <= 0) {
        return;
    }
    // The input whose table position is -1, the point from which Interpolate returns the first
    // entry alone.
    constexpr float kLow = -1.0f / static_cast<float>(kCurveLookupSize - 1);
    const int start = image.layout.ColorStart();
    const int width = b.Width();
    for (int y = b.top; y < b.bottom; ++y) {
        float* pixel = image.Row(y) + start;
        for (int x = 0; x < width; ++x, pixel += image.pixelStride) {
            for (int c = 0; c < channels; ++c) {
                const float v = pixel[c];
                // The comparison order matters: NaN fails both tests and ends as 0. Values between
                // kLow and 0 pass through and stay slightly negative.
                pixel[c] = v >= 1.0f ? 1.0f : (v > kLow ? v : 0.0f);
            }
        }
    }
}

void ApplyCurveLut(const Image<float>& lookup, Image<float>& image) {
    const PixelRect& b = image.Bounds();
    if (b.IsEmpty() || lookup.Bounds().IsEmpty()) {
        return;
    }
    const std::vector<float> table = LookupChannel(lookup, 0);
    const int n = static_cast<int>(table.size());
    const auto last = static_cast<float>(n - 1);
    const int width = b.Width();
    for (int y = b.top; y < b.bottom; ++y) {
        // ColorStart is not added here: the sample changed is the very first of each pixel, which
        // suits gray images without a leading alpha.
        float* pixel = image.Row(y);
        for (int x = 0; x < width; ++x, pixel += image.pixelStride) {
            pixel[0] = Interpolate(table.data(), n, last, pixel[0]);
        }
    }
}

void ApplyToneCurveChannels(const Image<float>& lookup, Image<float>& image) {
    const PixelRect& b = image.Bounds();
    if (b.IsEmpty() || lookup.Bounds().IsEmpty()) {
        return;
    }
    // Taking the smaller count keeps both the table index and the sample index valid when lookup
    // and image differ.
    const int channels = std::min(lookup.layout.colorChannels, image.layout.colorChannels);
    if (channels <= 0) {
        return;
    }
    // The tables are filled once before the pixel loops, so the cost of copying does not grow with
    // the image size.
    std::vector<std::vector<float>> tables;
    tables.reserve(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        tables.push_back(LookupChannel(lookup, c));
    }
    const int n = lookup.Bounds().Width();
    const auto last = static_cast<float>(n - 1);
    const int start = image.layout.ColorStart();
    const int width = b.Width();
    // Gives the same result as the general loop below, but fetches the table pointers once instead
    // of for each sample.
    if (channels == 3) {
        const float* r = tables[0].data();
        const float* g = tables[1].data();
        const float* bl = tables[2].data();
        for (int y = b.top; y < b.bottom; ++y) {
            float* pixel = image.Row(y) + start;
            for (int x = 0; x < width; ++x, pixel += image.pixelStride) {
                pixel[0] = Interpolate(r, n, last, pixel[0]);
                pixel[1] = Interpolate(g, n, last, pixel[1]);
                pixel[2] = Interpolate(bl, n, last, pixel[2]);
            }
        }
        return;
    }
    for (int y = b.top; y < b.bottom; ++y) {
        float* pixel = image.Row(y) + start;
        for (int x = 0; x < width; ++x, pixel += image.pixelStride) {
            for (int c = 0; c < channels; ++c) {
                pixel[c] = Interpolate(tables[static_cast<size_t>(c)].data(), n, last, pixel[c]);
            }
        }
    }
}

ToneCurve LoadToneCurveParameters(const ParameterSet& parameters) {
    ToneCurveRecord record;
    // Channels start straight, so a missing text leaves its channel without adjustment.
    for (int channel = 0; channel < kToneCurveChannels; ++channel) {
        // Two points make a straight line ending at (1, 1). The first point is not written here
        // and relies on the record's own initial value.
        record.counts[channel] = 2;
        record.points[channel][1][0] = 1.0f;
        record.points[channel][1][1] = 1.0f;
    }
    // The position in this array is the channel number: 0 is the curve applied to every colour
    // channel, 1 to 3 are the single colours. The builds rely on this order.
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
    const auto push = static_cast<float>(GetDoubleParameter(parameters, Key::BWpu) / 3);
    // A push of 1.5 adds 0.5; a contrast of 0.8 would then reach 1.3 and is held at 1. Only
    // channel 0 is changed, so the colour curves keep their own contrast.
    curve.SetContrast(0, std::clamp(curve.Contrast(0) + push, -1.0f, 1.0f));
    return curve;
}

void ApplyToneCurveWithPush(ToneCurve& curve, Image<float>& lookup, const KernelControl& control) {
    // Returning here leaves the ramp as it was, and neither the abort test nor the progress report
    // happens.
    if (!curve.HasEffect()) {
        return;
    }
    const PixelRect& b = lookup.Bounds();
    const int start = lookup.layout.ColorStart();
    for (int y = b.top; y < b.bottom; ++y) {
        control.abort.Test();
        float* pixel = lookup.Row(y) + start;
        // x only counts entries; the pointer starts at the first pixel of the row whatever b.left
        // is.
        for (int x = b.left; x < b.right; ++x, pixel += lookup.pixelStride) {
            pixel[0] = curve.Evaluate(0, pixel[0]);
        }
        Finish(control.progress);
    }
}

void ApplyColorToneCurveWithPush(ToneCurve& curve, Image<float>& lookup,
                                 const KernelControl& control) {
    if (!curve.HasEffect()) {
        return;
    }
    const PixelRect& b = lookup.Bounds();
    const int start = lookup.layout.ColorStart();
    const int channels = std::min(3, lookup.layout.colorChannels);
    for (int y = b.top; y < b.bottom; ++y) {
        control.abort.Test();
        float* pixel = lookup.Row(y) + start;
        for (int x = b.left; x < b.right; ++x, pixel += lookup.pixelStride) {
            for (int c = 0; c < channels; ++c) {
                // The offset of 1 skips the RGB curve, which has channel number 0.
                pixel[c] = curve.Evaluate(c + 1, pixel[c]);
            }
            // The RGB curve takes the output of each channel's own curve. Swapping the two steps
            // would generally give other values, as curves do not commute.
            for (int c = 0; c < channels; ++c) {
                pixel[c] = curve.Evaluate(0, pixel[c]);
            }
        }
        Finish(control.progress);
    }
}

void ApplyToneCurveWithPush(const ParameterSet& parameters, Image<float>& lookup,
                            const KernelControl& control) {
    // The curve lives for this call only, so the parameter texts are parsed each time. Callers
    // that already hold a prepared curve can use the other overload.
    ToneCurve curve = PrepareToneCurveWithPush(parameters);
    ApplyToneCurveWithPush(curve, lookup, control);
}

void ApplyColorToneCurveWithPush(const ParameterSet& parameters, Image<float>& lookup,
                                 const KernelControl& control) {
    // Uses the same preparation as the gray build, so push acts on the colour lookup through
    // channel 0 as well.
    ToneCurve curve = PrepareToneCurveWithPush(parameters);
    ApplyColorToneCurveWithPush(curve, lookup, control);
}
