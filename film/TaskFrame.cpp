/*
 * Offers small steps on float images and render flags: reading the intensity, fading a result back
 * towards a saved copy, clamping samples and deciding on compositing. They share no state and work
 * from their arguments alone.
 */
#include "film/TaskFrame.h"

#include <algorithm>

#include "film/FloatTile.h"
#include "film/ParameterLookup.h"
#include "model/ParameterKeys.h"

float OutputIntensity(const ParameterSet& parameters) {
    const float h = static_cast<float>(GetIntParameter(parameters, Key::OvIn)) * 0.01f;
    return std::clamp(h, 0.0f, 1.0f);
}

void BlendOutputIntensity(const Image<float>& copy, Image<float>& image, float h) {
    const PixelRect area = copy.Bounds().Intersected(image.Bounds());
    if (area.IsEmpty()) {
        return;
    }
    // Blends only channels both images have; the colour starts are kept apart because the layouts
    // may differ.
    const int channels = std::min(copy.layout.colorChannels, image.layout.colorChannels);
    const int from = copy.layout.ColorStart();
    const int to = image.layout.ColorStart();
    const int width = area.Width();
    for (int y = area.top; y < area.bottom; ++y) {
        const float* c = copy.PixelAt(area.left, y) + from;
        float* v = image.PixelAt(area.left, y) + to;
        for (int x = 0; x < width; ++x, c += copy.pixelStride, v += image.pixelStride) {
            for (int k = 0; k < channels; ++k) {
                // With h = 0.25, a copy of 0.2 and a result of 0.6 give 0.3.
                v[k] = c[k] + (v[k] - c[k]) * h;
            }
        }
    }
}

void ClampColorSamples(Image<float>& image) {
    const PixelRect& b = image.Bounds();
    if (b.IsEmpty()) {
        return;
    }
    const int channels = image.layout.colorChannels;
    const int start = image.layout.ColorStart();
    const int width = b.Width();
    for (int y = b.top; y < b.bottom; ++y) {
        // Tested before clamping, which would silently turn NaN into 0 and infinity into 1. The
        // test spans the whole row, alpha included, and rows above a bad one are already clamped
        // when it throws.
        if (!AllFinite(image.Row(y), width * image.pixelStride)) {
            throw NonFiniteSamples();
        }
        float* pixel = image.Row(y) + start;
        for (int x = 0; x < width; ++x, pixel += image.pixelStride) {
            for (int c = 0; c < channels; ++c) {
                const float v = pixel[c];
                pixel[c] = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
            }
        }
    }
}

bool ShouldCompositeOverOriginal(const CompositeRuleInputs& inputs) {
    if (!inputs.hasMask) {
        return false;
    }
    const bool newLayer = inputs.hostOffersNewLayer && inputs.outputOnNewLayer;
    return !(newLayer && !inputs.renderKindFlag);
}
