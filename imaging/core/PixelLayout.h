#pragma once
// What one pixel of an image holds: colour mode, colour samples, an optional alpha sample and
// where it sits. totalChannels is always derived from colorChannels and hasAlpha.
//
// Colour modes share the numbering of colour values: 0 RGB, 1 HSB, 2 CMYK, 3 Lab, 4 Gray, and
// 666 "unspecified", which matches any mode when layouts are compared. Every layout the system
// builds uses alphaKind 1 and alphaLast 1. Plain value, safe to use from any thread.

#include <cstdint>

class PixelLayout {
public:
    static constexpr int32_t kModeRGB = 0;
    static constexpr int32_t kModeHSB = 1;
    static constexpr int32_t kModeCMYK = 2;
    static constexpr int32_t kModeLab = 3;
    static constexpr int32_t kModeGray = 4;
    static constexpr int32_t kModeUnspecified = 666;

    int32_t mode = kModeUnspecified;
    int32_t colorChannels = 0;
    bool hasAlpha = false;
    int32_t alphaKind = 1;
    int32_t alphaLast = 1;
    int32_t totalChannels = 0;

    constexpr PixelLayout() = default;
    constexpr PixelLayout(int32_t mode_, int32_t colorChannels_, bool hasAlpha_,
                          int32_t alphaKind_ = 1, int32_t alphaLast_ = 1)
        : mode(mode_),
          colorChannels(colorChannels_),
          hasAlpha(hasAlpha_),
          alphaKind(alphaKind_),
          alphaLast(alphaLast_),
          totalChannels(TotalFor(colorChannels_, hasAlpha_)) {}

    // The one-sample layout of masks and of views over raw buffers.
    static constexpr PixelLayout SingleChannel() { return PixelLayout(kModeUnspecified, 1, false); }

    // Recomputes totalChannels after the fields were changed by hand.
    constexpr void UpdateTotalChannels() { totalChannels = TotalFor(colorChannels, hasAlpha); }

    // Interchangeable pixels: modes equal (or either unspecified), the same colour channels and
    // alpha flag, and with alpha on both sides the same alpha kind. The alpha position is not
    // compared: copies between alike layouts move the alpha sample where needed.
    constexpr bool IsAlike(const PixelLayout& other) const {
        return (mode == other.mode || mode == kModeUnspecified || other.mode == kModeUnspecified) &&
               colorChannels == other.colorChannels && hasAlpha == other.hasAlpha &&
               (!hasAlpha || alphaKind == other.alphaKind);
    }

    // Position of the first colour sample inside a pixel.
    constexpr int32_t ColorStart() const { return hasAlpha && alphaLast == 0 ? 1 : 0; }
    // Position of the alpha sample (meaningful only when hasAlpha is set).
    constexpr int32_t AlphaPosition() const { return alphaLast != 0 ? colorChannels : 0; }

    friend constexpr bool operator==(const PixelLayout&, const PixelLayout&) = default;

private:
    static constexpr int32_t TotalFor(int32_t colorChannels_, bool hasAlpha_) {
        return colorChannels_ + (hasAlpha_ ? 1 : 0);
    }
};
