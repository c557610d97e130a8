// Curve files and the level shapes the tone-curve editor sets through the model.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "controls/CurveFile.h"
#include "model/ToneCurve.h"

namespace {

// Changes something in each of the four channels, points in 0 and 2 and levels in 1 and 3, so that
// none is left as Reset made it.
ToneCurveRecord SampleRecord() {
    ToneCurve curve;
    curve.Reset(-1);
    curve.SetPoint(0, 0.25f, 0.4f);
    curve.SetPoint(2, 0.7f, 0.6f);
    curve.SetLevel(1, LevelMidtones, 0.5f);
    curve.SetLevel(3, LevelContrast, -0.2f);
    ToneCurveRecord record;
    curve.ExportPoints(record);
    return record;
}

// Records are compared through these texts, one per channel and in channel order, so a mismatch
// prints something readable.
QStringList ChannelTexts(const ToneCurveRecord& record) {
    QStringList texts;
    for (int channel = 0; channel < kToneCurveChannels; ++channel)
        texts << ToneCurve::FormatChannel(record, channel);
    return texts;
}

// Writes the channels exactly as listed, with gaps and repeats: {0, 1, 2, 2} leaves out 3 and
// writes 2 twice. Each number indexes the sample's texts and must therefore be a valid channel.
QByteArray FileWith(const char* root, std::initializer_list<int> channels) {
    const QStringList texts = ChannelTexts(SampleRecord());
    QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\"?>\n<") + root + ">\n";
    for (const int channel : channels) {
        xml += "    <channel index=\"" + QByteArray::number(channel) + "\">" +
               texts[channel].toLatin1() + "</channel>\n";
    }
    return xml + "</" + root + ">\n";
}

TEST(CurveFile, SavedFileLoadsBackToTheSameFourTexts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("curve.f1c"));
    const ToneCurveRecord saved = SampleRecord();
    const QByteArray text = CurveFileText(saved);
    ASSERT_EQ(WriteCurveFile(path, text), CurveFileResult::kOk);
    // Pins the opening of the file byte for byte, with its line breaks, the four-space indent and
    // channel 0 first.
    EXPECT_TRUE(
        text.startsWith("<?xml version=\"1.0\"?>\n<tone_curve>\n    <channel index=\"0\">"
                        "RGBCurve: "))
        << text.toStdString();
    EXPECT_FALSE(text.contains("encoding"));

    ToneCurveRecord loaded;
    ASSERT_EQ(ReadCurveFile(path, loaded), CurveFileResult::kOk);
    EXPECT_EQ(ChannelTexts(loaded), ChannelTexts(saved));
}

// The suffix is compared with case: a name ending in .F1C still gets .f1c added, while one ending
// in .f1c stays as it is.
TEST(CurveFile, NamesGetTheSuffixUnlessTheyEndWithIt) {
    EXPECT_EQ(CurveFileName(QStringLiteral("/tmp/mycurve")), QStringLiteral("/tmp/mycurve.f1c"));
    EXPECT_EQ(CurveFileName(QStringLiteral("mycurve.F1C")), QStringLiteral("mycurve.F1C.f1c"));
    EXPECT_EQ(CurveFileName(QStringLiteral("mycurve.f1c")), QStringLiteral("mycurve.f1c"));
}

TEST(CurveFile, AcceptsOnlyOneRootAndEachChannelOnceWithData) {
    struct Case {
        const char* what;
        QByteArray text;
        bool accepted;
    };
    // The indexes stay right and only the prefix is wrong, so this case fails on the match between
    // a channel and its prefix.
    QByteArray wrongPrefix = FileWith("tone_curve", {0, 1, 2, 3});
    wrongPrefix.replace("BlueCurve:", "RedCurve:");
    QByteArray empty = FileWith("tone_curve", {0, 1, 2, 3});
    // Removes the text of channel 3 but keeps its element, so all four indexes are still present.
    empty.replace(QByteArray("<channel index=\"3\">") +
                      ToneCurve::FormatChannel(SampleRecord(), 3).toLatin1(),
                  "<channel index=\"3\">");
    // The older root also lists its channels backwards, which shows that their order does not
    // matter. {0, 1, 2, 2} lacks channel 3 as well, so {0, 1, 2, 3, 3} is needed to test a repeat
    // alone. Cutting three bytes leaves the closing tag as "</tone_curv".
    const Case cases[] = {
        {"current root", FileWith("tone_curve", {0, 1, 2, 3}), true},
        {"older root", FileWith("characteristic_curve", {3, 2, 1, 0}), true},
        {"three channels", FileWith("tone_curve", {0, 1, 2}), false},
        {"a channel twice", FileWith("tone_curve", {0, 1, 2, 2}), false},
        {"a channel twice besides all four", FileWith("tone_curve", {0, 1, 2, 3, 3}), false},
        {"a channel of another prefix", wrongPrefix, false},
        {"a channel without text", empty, false},
        {"broken xml", FileWith("tone_curve", {0, 1, 2, 3}).chopped(3), false},
    };
    for (const Case& c : cases) {
        ToneCurveRecord record;
        record.counts[0] = 7;  // marks the record: a refused file must not change it
        const CurveFileResult result = ParseCurveFileText(c.text, record);
        EXPECT_EQ(result == CurveFileResult::kOk, c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(ChannelTexts(record), ChannelTexts(SampleRecord())) << c.what;
        } else {
            EXPECT_EQ(result, CurveFileResult::kParseError) << c.what;
            EXPECT_EQ(record.counts[0], 7) << c.what;
        }
    }
}

TEST(CurveFile, FailedWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    // A folder where the file should go, and a file in a folder that does not exist: both fail
    // as root too.
    const QString folder = dir.filePath(QStringLiteral("taken.f1c"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_NE(WriteCurveFile(folder, CurveFileText(SampleRecord())), CurveFileResult::kOk);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_NE(WriteCurveFile(dir.filePath(QStringLiteral("missing/curve.f1c")), "x"),
              CurveFileResult::kOk);

    // A write that fails part-way (the file size limit stops it) leaves the old file whole.
    const QString old = dir.filePath(QStringLiteral("old.f1c"));
    {
        // The inner block closes the file, so OLD is on disk before the size limit is lowered.
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("OLD");
    }
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process. Once it is ignored, a write past the limit returns
    // an error that WriteCurveFile can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit changes, so the process may raise it again without privileges. The XML
    // declaration alone has 21 characters, so 16 bytes cannot hold the new text.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked further down, because the limit holds for every file this
    // process writes and must be lifted first.
    const CurveFileResult limited = WriteCurveFile(old, CurveFileText(SampleRecord()));
    // The limit goes back before the handler: in the other order, a write past 16 bytes in between
    // could end the process.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_NE(limited, CurveFileResult::kOk);
    QFile kept(old);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("OLD"));

    // A failed read leaves the record as it was.
    ToneCurveRecord record;
    record.counts[1] = 3;
    EXPECT_EQ(ReadCurveFile(dir.filePath(QStringLiteral("none.f1c")), record),
              CurveFileResult::kCannotOpen);
    EXPECT_EQ(record.counts[1], 3);
}

// Channel 1 takes only a text with the RedCurve prefix. An empty text, another channel's prefix
// and a text with no prefix return false and leave the channel's old text in place.
TEST(CurveFile, ChannelTextWithoutDataLeavesTheChannel) {
    ToneCurveRecord record = SampleRecord();
    const QString before = ToneCurve::FormatChannel(record, 1);
    for (const char* text : {"", "BlueCurve: 2 0 0 0 0 0 0 1 1", "garbage"}) {
        EXPECT_FALSE(ParseChannelText(record, 1, QString::fromLatin1(text))) << text;
        EXPECT_EQ(ToneCurve::FormatChannel(record, 1), before) << text;
    }
    EXPECT_TRUE(ParseChannelText(record, 1, QStringLiteral("RedCurve: 2 0 0 0 0 0 0 1 1")));
    EXPECT_EQ(ToneCurve::FormatChannel(record, 1), QStringLiteral("RedCurve: 2 0 0 0 0 0 0 1 1"));
}

// A midtones level of 0.5 gives a bent shape with the K and P below. Setting the level back to 0
// must give the identity again, and the channel then counts as having no levels.
TEST(ToneCurveLevels, MidtonesBendThroughTheModel) {
    ToneCurve curve;
    curve.Reset(-1);
    curve.SetLevel(0, LevelMidtones, 0.5f);
    const LevelShape half = curve.Shape(0, LevelMidtones);
    EXPECT_FALSE(half.identity);
    EXPECT_NEAR(half.K, 1.40833f, 1e-5f);
    EXPECT_NEAR(half.P, 0.57507f, 1e-5f);
    curve.SetLevel(0, LevelMidtones, 0.0f);
    EXPECT_TRUE(curve.Shape(0, LevelMidtones).identity);
    EXPECT_FLOAT_EQ(curve.Level(0, LevelMidtones), 0.0f);
    EXPECT_FALSE(curve.ChannelHasLevels(0));
}

}  // namespace
