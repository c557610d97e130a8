#pragma once

// VLColor: the colour value kept in colour parameters, edited by the colour controls and read by
// the render kernels.
//
// Conventions:
// - A colour is a mode (0 RGB, 1 HSB, 2 CMYK, 3 Lab, 4 Gray; other values are carried along) and
//   four signed 16-bit channels. CMYK uses four channels, Gray one, every other mode three; the
//   unused channels are kept unchanged by every operation here.
// - What a channel value means is the image source's business. Colours the program makes itself
//   are RGB 0..255, and every reading of a colour as RGB takes the low 8 bits of each converted
//   channel.
// - Conversions between modes go through one process-wide converter. The filter context installs
//   the image source's conversion; until then (and after SetColorConverter(nullptr)) equal modes
//   copy the channels and every other pair leaves the target untouched. Conversions here start the
//   target channels at 0, so a pair the converter cannot handle reads as black.
// - The converter may be called from any thread; installing it is meant for start-up.
// - Text form: "RGB: 255 132 0 " (prefix, then each used channel and one blank), read and written
//   in the C locale.

#include <QtCore/qglobal.h>
#include <QtCore/QString>

#include <array>
#include <cstdint>

QT_BEGIN_NAMESPACE
class QColor;
QT_END_NAMESPACE

class VLColor {
public:
    enum ColorMode : int { ModeRGB = 0, ModeHSB = 1, ModeCMYK = 2, ModeLab = 3, ModeGray = 4 };

    // Converts the four source channels of sourceMode into targetMode, writing the four target
    // channels; a pair it cannot convert leaves the target as it was.
    using ColorConverter = void (*)(int sourceMode, const std::int16_t* source, int targetMode,
                                    std::int16_t* target);

    int mode = ModeRGB;
    std::int16_t channels[4] = {192, 192, 192, 0};

    VLColor() = default;

    static VLColor FromRgb8(int r, int g, int b);

    // Works with QColor (or anything with toRgb() and red()/green()/blue()); a template so that
    // this library needs no GUI module.
    template <typename QColorT>
    static VLColor FromQColor(const QColorT& color) {
        const auto rgb = color.toRgb();
        return FromRgb8(rgb.red(), rgb.green(), rgb.blue());
    }

    int ChannelCount() const;

    // RGB red, green, blue = low 8 bits of the converted channels 0..2; alpha 255.
    template <typename QColorT = QColor>
    QColorT ToQColor() const {
        std::uint8_t r, g, b;
        ToRgb8Parts(r, g, b);
        return QColorT(r, g, b, 255);
    }

    std::array<std::uint8_t, 3> ToRgb8() const;
    void ToRgb8Parts(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const;

    // Converts to colorMode and writes values[i] = (low 8 bits of channel i) / 255 for i below
    // channelCount (at most 4).
    void ConvertTo(int colorMode, int channelCount, float* values) const;

    QString ToString() const;
    // An empty text, or one whose first word is not one of the five prefixes (letter case
    // counting), leaves the colour unchanged.
    void FromString(const QString& text);

    // Installs the process-wide converter and returns the previous one; nullptr restores the
    // built-in one (copy between equal modes only).
    static ColorConverter SetColorConverter(ColorConverter converter);
    static ColorConverter InstalledColorConverter();
    // Runs the installed converter.
    static void ConvertChannels(int sourceMode, const std::int16_t* source, int targetMode,
                                std::int16_t* target);

    friend bool operator==(const VLColor&, const VLColor&) = default;
};
