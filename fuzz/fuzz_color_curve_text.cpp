// Colour and tone-curve texts come from setting files and curve files: reading any text must
// not crash, and a curve read from any text must evaluate inside 0..1.
#include "model/ToneCurve.h"
#include "model/VLColor.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    VLColor color;
    color.FromString(text);
    VLColor again;
    again.FromString(color.ToString());
    if (color.mode >= 0 && color.mode <= 4 && !(again == color))
        std::abort();

    ToneCurve curve;
    curve.Reset(-1);
    ToneCurveRecord record;
    curve.ExportPoints(record);
    for (int channel = 0; channel < 4; ++channel)
        ToneCurve::ParseChannel(record, channel, text);
    curve.ImportPoints(record, -1);
    for (int channel = 0; channel < 4; ++channel) {
        for (float x : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f}) {
            const float y = curve.Evaluate(channel, x);
            if (!(y >= 0.0f && y <= 1.0f))
                std::abort();
        }
    }
    curve.ExportPoints(record);
    for (int channel = 0; channel < 4; ++channel)
        (void)ToneCurve::FormatChannel(record, channel);
    return 0;
}
