/*
 * Converts a tone curve record to XML text and back, and moves that text to and from disk. The
 * text inside each channel element is left to ToneCurve; the code here adds the XML frame and
 * checks it. Both parsing functions work on a copy and assign it to the caller's record only at
 * the end, so an early return leaves the record as it came.
 */
#include "controls/CurveFile.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QLatin1String kRoot("tone_curve");
// Accepted when reading; writing uses kRoot.
const QLatin1String kOldRoot("characteristic_curve");
const QLatin1String kChannel("channel");
const QLatin1String kIndex("index");

}  // namespace

QByteArray CurveFileText(const ToneCurveRecord& record) {
    QString text;
    QXmlStreamWriter writer(&text);
    writer.setAutoFormatting(true);
    // Writing to a string leaves the encoding out of the declaration.
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(kRoot);
    for (int channel = 0; channel < kToneCurveChannels; ++channel) {
        writer.writeStartElement(kChannel);
        writer.writeAttribute(kIndex, QString::number(channel));
        writer.writeCharacters(ToneCurve::FormatChannel(record, channel));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return text.toLatin1();
}

QString CurveFileName(const QString& chosen) {
    if (chosen.endsWith(QLatin1String(".f1c")))
        return chosen;
    return chosen + QLatin1String(".f1c");
}

CurveFileResult WriteCurveFile(const QString& path, const QByteArray& text) {
    QSaveFile file(path);
    // Unbuffered, so a write the system cuts short shows here and not only as a lost flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered))
        return CurveFileResult::kCannotOpen;
    // A short count or an error drops the temporary file; only commit() replaces the target.
    if (file.write(text) != text.size() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return CurveFileResult::kCannotWrite;
    }
    return file.commit() ? CurveFileResult::kOk : CurveFileResult::kCannotWrite;
}

bool ParseChannelText(ToneCurveRecord& record, int channel, const QString& text) {
    if (channel < 0 || channel >= kToneCurveChannels)
        return false;
    // The parser leaves a channel whose text it refuses untouched; a count it cannot have
    // written tells whether it took the text.
    ToneCurveRecord work = record;
    work.counts[channel] = -1;
    ToneCurve::ParseChannel(work, channel, text);
    if (work.counts[channel] < 0)
        return false;
    record = work;
    return true;
}

CurveFileResult ParseCurveFileText(const QByteArray& text, ToneCurveRecord& record) {
    QXmlStreamReader reader(text);
    ToneCurveRecord work = record;
    bool filled[kToneCurveChannels] = {};
    int matched = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QStringView name = reader.name();
        if (name == kRoot || name == kOldRoot) {
            ++matched;
            continue;
        }
        if (name != kChannel)
            continue;
        const QStringView index = reader.attributes().value(kIndex);
        // One character minus '0' gives the channel, so "2" is 2, while an empty index or a longer
        // one such as "12" gives -1 and the element is passed over.
        const int channel = index.size() == 1 ? index.at(0).unicode() - u'0' : -1;
        if (channel < 0 || channel >= kToneCurveChannels)
            continue;
        ++matched;
        reader.readNext();
        // Only the token right after the start tag is read; if it is not text, the channel text is
        // empty.
        const QString channelText = reader.isCharacters() ? reader.text().toString() : QString();
        if (ParseChannelText(work, channel, channelText))
            filled[channel] = true;
    }
    // One root and four channels make 5. The count alone would accept channel 0 twice with channel
    // 3 missing, so the filled flags are checked as well.
    if (reader.hasError() || matched != kToneCurveChannels + 1)
        return CurveFileResult::kParseError;
    for (const bool channelFilled : filled) {
        if (!channelFilled)
            return CurveFileResult::kParseError;
    }
    record = work;
    return CurveFileResult::kOk;
}

CurveFileResult ReadCurveFile(const QString& path, ToneCurveRecord& record) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return CurveFileResult::kCannotOpen;
    // An empty file ends as kParseError, since no root is matched.
    return ParseCurveFileText(file.readAll(), record);
}
