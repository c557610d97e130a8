#pragma once
// Curve files (.f1c): the four channels of a tone curve as XML,
//   <?xml version="1.0"?>
//   <tone_curve>
//       <channel index="0">RGBCurve: 2 0 0 0 0 0 0 1 1</channel>
//       ... index 1, 2, 3
//   </tone_curve>
// written without an encoding declaration (the text is ASCII) and read back with either
// "tone_curve" or "characteristic_curve" as the root.
//
// Writing goes through QSaveFile: the old file stays until the new one is complete. Reading
// accepts a file only when it names the root once and each channel 0..3 once, and every one of
// the four channels really carries its data; anything else leaves the record as it was.

#include <QByteArray>
#include <QString>

#include "model/ToneCurve.h"

// The file's XML text for the curve's four channels.
QByteArray CurveFileText(const ToneCurveRecord& record);

// The name a save goes to: ".f1c" appended unless the name already ends with it (letter case
// counting, so "curve.F1C" becomes "curve.F1C.f1c").
QString CurveFileName(const QString& chosen);

enum class CurveFileResult { kOk, kCannotOpen, kCannotWrite, kParseError };

// Writes the text completely or not at all; the target keeps its old contents on failure.
CurveFileResult WriteCurveFile(const QString& path, const QByteArray& text);

// Reads the four channels into the record; anything but kOk leaves the record untouched.
CurveFileResult ReadCurveFile(const QString& path, ToneCurveRecord& record);
CurveFileResult ParseCurveFileText(const QByteArray& text, ToneCurveRecord& record);

// Parses one channel's text into the record; false (and the record's channel unchanged) when the
// text carries no data for that channel.
bool ParseChannelText(ToneCurveRecord& record, int channel, const QString& text);
