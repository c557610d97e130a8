/*
 * Converts colours between modes and to and from their text form. ToRgb8Parts and ConvertTo hand
 * the channels to ConvertChannels, which calls whatever function g_converter holds; both zero the
 * target first, because a converter may leave it unwritten. ToString and FromString rely on
 * PrefixOf and ModeOfWord agreeing on the prefixes, else a written colour could not be read back.
 * The converter pointer is the one piece of state shared by all colours, and it is atomic so that
 * it can be exchanged while other threads convert.
 */
#include "model/VLColor.h"

#include <atomic>
#include <cstring>

namespace {

// Copies all four channels, the unused ones included. Being a memcpy, it needs source and target
// not to overlap.
void CopyBetweenEqualModes(int sourceMode, const std::int16_t* source, int targetMode,
                           std::int16_t* target) {
    if (sourceMode == targetMode)
        std::memcpy(target, source, 4 * sizeof(std::int16_t));
}

// Never null, since SetColorConverter puts the built-in function in place of nullptr;
// ConvertChannels therefore calls it without a check.
std::atomic<VLColor::ColorConverter> g_converter{&CopyBetweenEqualModes};

const char* PrefixOf(int mode) {
    switch (mode) {
        case VLColor::ModeRGB:
            return "RGB: ";
        case VLColor::ModeHSB:
            return "HSB: ";
        case VLColor::ModeCMYK:
            return "CMYK: ";
        case VLColor::ModeLab:
            return "Lab: ";
        case VLColor::ModeGray:
            return "Gray: ";
        // Another mode gets no prefix, so ToString writes bare numbers such as "1 2 3 ", which
        // FromString ignores because "1" is no known prefix.
        default:
            return "";
    }
}

int ModeOfWord(QStringView word) {
    static const struct {
        const char16_t* word;
        int mode;
    } kWords[] = {{u"RGB:", VLColor::ModeRGB},
                  {u"HSB:", VLColor::ModeHSB},
                  {u"CMYK:", VLColor::ModeCMYK},
                  {u"Lab:", VLColor::ModeLab},
                  {u"Gray:", VLColor::ModeGray}};
    for (const auto& entry : kWords) {
        // The colon belongs to the word, so "RGB:255" without a blank after the colon does not
        // match.
        if (word == QStringView(entry.word))
            return entry.mode;
    }
    return -1;
}

// Reads one integer after white space, like a stream would: optional sign, then digits, stopping
// at the first other character. The value wraps so that its low 16 bits are those of the written
// number however long it is. False when no digit follows.
bool ReadInteger(QStringView text, qsizetype& pos, std::int16_t& value) {
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    bool negative = false;
    // No blank may stand between sign and digits: "- 5" fails.
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    std::uint32_t magnitude = 0;
    bool anyDigit = false;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        // Unsigned overflow wraps modulo 2^32, which keeps the low 16 bits right. So 65537 reads
        // as 1, and 40000 as -25536.
        magnitude = magnitude * 10u + std::uint32_t(text[pos].unicode() - u'0');
        anyDigit = true;
        ++pos;
    }
    if (!anyDigit)
        return false;
    if (negative)
        magnitude = 0u - magnitude;
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude & 0xFFFFu));
    return true;
}

}  // namespace

VLColor VLColor::FromRgb8(int r, int g, int b) {
    VLColor color;
    color.mode = ModeRGB;
    // The low byte is kept, not clamped: 256 becomes 0 and -1 becomes 255.
    color.channels[0] = std::int16_t(r & 0xFF);
    color.channels[1] = std::int16_t(g & 0xFF);
    color.channels[2] = std::int16_t(b & 0xFF);
    color.channels[3] = 0;
    return color;
}

int VLColor::ChannelCount() const {
    switch (mode) {
        case ModeCMYK:
            return 4;
        case ModeGray:
            return 1;
        default:
            return 3;
    }
}

std::array<std::uint8_t, 3> VLColor::ToRgb8() const {
    std::array<std::uint8_t, 3> rgb{};
    ToRgb8Parts(rgb[0], rgb[1], rgb[2]);
    return rgb;
}

void VLColor::ToRgb8Parts(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
    std::int16_t converted[4] = {0, 0, 0, 0};
    ConvertChannels(mode, channels, ModeRGB, converted);
    r = std::uint8_t(converted[0] & 0xFF);
    g = std::uint8_t(converted[1] & 0xFF);
    b = std::uint8_t(converted[2] & 0xFF);
}

void VLColor::ConvertTo(int colorMode, int channelCount, float* values) const {
    std::int16_t converted[4] = {0, 0, 0, 0};
    ConvertChannels(mode, channels, colorMode, converted);
    // Limited to the four channels in converted; entries of values beyond them are not written,
    // and a count of 0 or less writes nothing.
    const int count = channelCount < 4 ? channelCount : 4;
    for (int i = 0; i < count; ++i)
        values[i] = float(converted[i] & 0xFF) / 255.0f;
}

QString VLColor::ToString() const {
    QString text = QString::fromLatin1(PrefixOf(mode));
    const int count = ChannelCount();
    for (int i = 0; i < count; ++i) {
        text += QString::number(channels[i]);
        text += u' ';
    }
    return text;
}

void VLColor::FromString(const QString& text) {
    if (text.isEmpty())
        return;
    const QStringView view(text);
    qsizetype pos = 0;
    while (pos < view.size() && view[pos].isSpace())
        ++pos;
    const qsizetype wordStart = pos;
    while (pos < view.size() && !view[pos].isSpace())
        ++pos;
    const int newMode = ModeOfWord(view.sliced(wordStart, pos - wordStart));
    if (newMode < 0)
        return;

    // Set only once the prefix is known to be valid, and before ChannelCount, which reads it.
    mode = newMode;
    const int count = ChannelCount();
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        std::int16_t value = 0;
        // After the first number that cannot be read, nothing more is parsed and the remaining
        // used channels become 0: "RGB: 12 x 7" gives 12, 0, 0.
        if (!failed && !ReadInteger(view, pos, value))
            failed = true;
        channels[i] = failed ? std::int16_t(0) : value;
    }
}

VLColor::ColorConverter VLColor::SetColorConverter(ColorConverter converter) {
    // Exchanging in one step returns exactly the converter that was replaced, so a caller can pass
    // it back later to restore it.
    return g_converter.exchange(converter ? converter : &CopyBetweenEqualModes);
}

VLColor::ColorConverter VLColor::InstalledColorConverter() {
    return g_converter.load();
}

void VLColor::ConvertChannels(int sourceMode, const std::int16_t* source, int targetMode,
                              std::int16_t* target) {
    g_converter.load()(sourceMode, source, targetMode, target);
}
