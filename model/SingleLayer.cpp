/*
 * Converts a texture layer record to and from its separated text. FromString and ToString only
 * split and join; ParseFields and AppendFields do the field work on a list, so several layers can
 * be read one after another from the same list. The built-in default texts use the same format.
 */
#include "model/SingleLayer.h"

#include <cmath>

#include "model/NumberConversion.h"

namespace {

const QString kSeparator = QStringLiteral("*^*");

// Lenient readers: a field that is no number reads as 0.
int ReadInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

float ReadNumber(const QString& text) {
    return FiniteFloatOrZero(text);
}

bool ReadFlag(const QString& text) {
    // Any nonzero integer counts as set, so "2" is true, while a word such as "true" reads as 0
    // and is false.
    return ReadInt(text) != 0;
}

QString NumberText(float value) {
    // Six digits hide the rounding of float: 0.6f widened to double is about 0.60000002 and is
    // still written as "0.6".
    return QString::number(static_cast<double>(value), 'g', 6);
}

QString FlagText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

SingleLayer::SingleLayer() {
    Reset();
}

void SingleLayer::Reset() {
    mode = 0;
    orientationRule = 0;
    opacity = 1.0f;
    zoom = 1.0f;
    enabled = false;
    tile = false;
    reserved1 = false;
    flipHorizontal = false;
    flipVertical = false;
    invert = false;
    reserved2 = 0.0f;
    reserved3 = 0.0f;
    fileName.clear();
    loaded = false;
    image.reset();
}

void SingleLayer::FromString(const QString& text) {
    QStringList fields = text.split(kSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    ParseFields(fields, static_cast<int>(fields.size()));
}

QString SingleLayer::ToString() const {
    QStringList fields;
    AppendFields(fields);
    return fields.join(kSeparator);
}

void SingleLayer::AppendFields(QStringList& fields) const {
    fields << fileName << QString::number(mode) << QString::number(orientationRule)
           << NumberText(opacity) << FlagText(enabled) << FlagText(tile) << FlagText(reserved1)
           << NumberText(reserved2) << NumberText(reserved3) << FlagText(invert)
           << FlagText(flipHorizontal) << FlagText(flipVertical) << NumberText(zoom);
}

void SingleLayer::ParseFields(QStringList& fields, int count) {
    // A negative count can arrive from TextureLayerList::FromLegacyString, which passes its share
    // minus one.
    if (count < 0 || fields.size() < count) {
        return;
    }
    // A short text names no complete layer: keep the record as it was rather
    // than filling the missing fields with made-up values.
    if (count >= 9) {
        SetFileName(fields.at(0));
        mode = ReadInt(fields.at(1));
        orientationRule = ReadInt(fields.at(2));
        opacity = ReadNumber(fields.at(3));
        enabled = ReadFlag(fields.at(4));
        tile = ReadFlag(fields.at(5));
        reserved1 = ReadFlag(fields.at(6));
        reserved2 = ReadNumber(fields.at(7));
        reserved3 = ReadNumber(fields.at(8));
        // The last four fields are read together or not at all. With 10 to 12 fields the extra
        // ones go unread and the defaults are set, so nothing from an earlier text lingers.
        if (count >= 13) {
            invert = ReadFlag(fields.at(9));
            flipHorizontal = ReadFlag(fields.at(10));
            flipVertical = ReadFlag(fields.at(11));
            zoom = ReadNumber(fields.at(12));
        } else {
            invert = false;
            flipHorizontal = false;
            flipVertical = false;
            zoom = 1.0f;
        }
    }
    // Removes the whole count, read or not, so the next call on this list starts at the following
    // entry.
    fields.erase(fields.begin(), fields.begin() + count);
}

void SingleLayer::SetFileName(const QString& name) {
    // Setting the same name again keeps the loaded mark. A new name only clears the mark; the
    // image pointer stays.
    if (name != fileName) {
        fileName = name;
        loaded = false;
    }
}

// The fifth field is 0 in the three texts, so a default layer starts disabled.
QString BuiltInOverlayTable(int index) {
    switch (index) {
        case 0:
            return QStringLiteral(
                "GrungeFrame1_rgb.jpg*^*0*^*0*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1.0");
        case 1:
            return QStringLiteral(
                "dust6_rgb.jpg*^*2*^*0*^*0.6*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1.0");
        case 2:
            return QStringLiteral(
                "LightLeak_CornerBlob_rgb.jpg*^*2*^*1*^*1*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1.0");
        default:
            return QString();
    }
}
