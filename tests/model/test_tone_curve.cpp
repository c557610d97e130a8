/*
 * Checks the four-channel tone curve: its text form, the fixed-size record between text and curve,
 * evaluation, editing, and the white, black and gray picks. Text is parsed into a record and the
 * record is imported into a curve; exporting and formatting go the other way. Channel 0 is the RGB
 * curve and 1 to 3 are red, green and blue, while -1 addresses all four in Reset and ImportPoints.
 * A new curve has empty channels, so most tests begin with StraightCurve. The pick tests also need
 * a converter to gray, which their fixture installs.
 */
#include "model/ToneCurve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<float, float>>;

Points PointsOf(const ToneCurve& curve, int channel) {
    // The channel's points are kept in a map ordered by input, so the copy is in ascending x and
    // the tests can list their expected points in that order.
    const auto& map = curve.Points(channel);
    return Points(map.begin(), map.end());
}

void ExpectPoints(const ToneCurve& curve, int channel, const Points& expected) {
    const Points got = PointsOf(curve, channel);
    // The loop below indexes both lists, so a difference in size has to end the helper first. The
    // assertion leaves this helper alone; the calling test goes on.
    ASSERT_EQ(got.size(), expected.size()) << "channel " << channel;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-6f) << "channel " << channel << " #" << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-6f) << "channel " << channel << " #" << i;
    }
}

ToneCurve StraightCurve() {
    ToneCurve curve;
    // Without this the channels would have no points at all. Reset gives each one the points (0,
    // 0) and (1, 1), zero levels and no selection.
    curve.Reset(-1);
    return curve;
}

ToneCurve CurveFromText(int channel, const char* text) {
    ToneCurve curve = StraightCurve();
    ToneCurveRecord record;
    // Exporting first fills the record with straight lines. ParseChannel then replaces a single
    // channel, so importing all of them leaves the other three straight and not empty.
    curve.ExportPoints(record);
    ToneCurve::ParseChannel(record, channel, QString::fromLatin1(text));
    curve.ImportPoints(record, -1);
    return curve;
}

bool SameRecord(const ToneCurveRecord& a, const ToneCurveRecord& b) {
    // Compares the bytes of the whole record, so point slots beyond a channel's count matter too,
    // and 0 and -0 count as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---------------------------------------------------------------- text form

TEST(ToneCurveText, StraightLineTextsOfAllChannels) {
    const ToneCurve curve = StraightCurve();
    ToneCurveRecord record;
    curve.ExportPoints(record);
    // After the prefix come the point count, then the midtone, contrast, shadow and highlight
    // levels, then an x y pair per point. Unlike the colour text, this one has no blank at the
    // end.
    EXPECT_EQ(ToneCurve::FormatChannel(record, 0), "RGBCurve: 2 0 0 0 0 0 0 1 1");
    EXPECT_EQ(ToneCurve::FormatChannel(record, 1), "RedCurve: 2 0 0 0 0 0 0 1 1");
    EXPECT_EQ(ToneCurve::FormatChannel(record, 2), "GreenCurve: 2 0 0 0 0 0 0 1 1");
    EXPECT_EQ(ToneCurve::FormatChannel(record, 3), "BlueCurve: 2 0 0 0 0 0 0 1 1");
    EXPECT_FALSE(curve.HasEffect());
}

TEST(ToneCurveText, NumbersUseSixSignificantDigits) {
    ToneCurveRecord record;
    record.counts[2] = 2;
    // Points are indexed by channel, point and then x or y, but levels by level first and channel
    // second. 1/3 is written as 0.333333 and 200/255 as 0.784314.
    record.points[2][0][0] = 1.0f / 3.0f;
    record.points[2][0][1] = 0.5f;
    record.points[2][1][0] = 200.0f / 255.0f;
    record.points[2][1][1] = 1.0f;
    record.levels[LevelMidtones][2] = -0.25f;
    record.levels[LevelContrast][2] = 0.1f;
    record.levels[LevelHighlights][2] = 1.0f;
    EXPECT_EQ(ToneCurve::FormatChannel(record, 2),
              "GreenCurve: 2 -0.25 0.1 0 1 0.333333 0.5 0.784314 1");
}

TEST(ToneCurveText, ParseThenFormatRoundTrips) {
    // The numbers are already in the shortest form the writer uses, so the formatted text can be
    // compared with it letter by letter.
    const char* text = "BlueCurve: 3 0.5 -0.2 0.1 0.3 0 0.1 0.5 0.6 1 0.95";
    ToneCurveRecord record;
    ToneCurve::ParseChannel(record, 3, QString::fromLatin1(text));
    EXPECT_EQ(record.counts[3], 3);
    EXPECT_FLOAT_EQ(record.levels[LevelMidtones][3], 0.5f);
    EXPECT_FLOAT_EQ(record.levels[LevelContrast][3], -0.2f);
    EXPECT_FLOAT_EQ(record.levels[LevelShadows][3], 0.1f);
    EXPECT_FLOAT_EQ(record.levels[LevelHighlights][3], 0.3f);
    EXPECT_EQ(ToneCurve::FormatChannel(record, 3), QString::fromLatin1(text));
}

TEST(ToneCurveText, ReadersAcceptExtraBlanks) {
    ToneCurveRecord record;
    ToneCurve::ParseChannel(record, 0,
                            QStringLiteral("  RGBCurve:   2  0 0.5 0 0   0 0.1  1 0.9   "));
    EXPECT_EQ(record.counts[0], 2);
    EXPECT_FLOAT_EQ(record.levels[LevelContrast][0], 0.5f);
    EXPECT_FLOAT_EQ(record.points[0][0][1], 0.1f);
    EXPECT_FLOAT_EQ(record.points[0][1][0], 1.0f);
    EXPECT_FLOAT_EQ(record.points[0][1][1], 0.9f);
}

TEST(ToneCurveText, WrongPrefixLeavesRecordUnchanged) {
    ToneCurveRecord record;
    StraightCurve().ExportPoints(record);
    const ToneCurveRecord before = record;
    // The texts fail in turn on another channel's prefix, on letter case, on the missing blank
    // after the colon and on having no word at all. The first one has a valid body, so accepting
    // it would visibly change the record.
    for (const char* text : {"RedCurve: 3 0 0 0 0 0 0 0.5 0.5 1 1", "rgbcurve: 2 0 0 0 0 0 0 1 1",
                             "RGBCurve:2 0 0 0 0 0 0 1 1", "", "   "}) {
        ToneCurve::ParseChannel(record, 0, QString::fromLatin1(text));
        EXPECT_TRUE(SameRecord(record, before)) << text;
    }
}

TEST(ToneCurveText, CountIsLimitedAndMissingPointsKeepTheRecord) {
    ToneCurveRecord record;
    QString thirty = QStringLiteral("RGBCurve: 30 0 0 0 0");
    // Thirty points on the diagonal, five more than a channel of the record takes. The surplus is
    // dropped and the announced count is lowered to match what is stored.
    for (int i = 0; i < 30; ++i)
        thirty += QStringLiteral(" %1 %1").arg(i / 29.0);
    ToneCurve::ParseChannel(record, 0, thirty);
    EXPECT_EQ(record.counts[0], 25);

    // Three points announced, two full pairs and a lone number: the third keeps its values.
    ToneCurveRecord partial;
    partial.points[1][2][0] = 0.7f;
    partial.points[1][2][1] = 0.8f;
    ToneCurve::ParseChannel(partial, 1, QStringLiteral("RedCurve: 3 0 0 0 0 0 0.1 1 0.9 0.5"));
    EXPECT_EQ(partial.counts[1], 3);
    EXPECT_FLOAT_EQ(partial.points[1][1][0], 1.0f);
    EXPECT_FLOAT_EQ(partial.points[1][1][1], 0.9f);
    EXPECT_FLOAT_EQ(partial.points[1][2][0], 0.7f);
    EXPECT_FLOAT_EQ(partial.points[1][2][1], 0.8f);
}

TEST(ToneCurveText, FieldsThatAreNoNumberReadAsZero) {
    ToneCurveRecord record;
    // A bad field costs just itself: the count reads as 0, yet 0.5 still lands in midtones.
    // VLColor::FromString differs here, as it stops at the first bad value.
    ToneCurve::ParseChannel(record, 0, QStringLiteral("RGBCurve: x 0.5 y 0 0"));
    EXPECT_EQ(record.counts[0], 0);
    EXPECT_FLOAT_EQ(record.levels[LevelMidtones][0], 0.5f);
    EXPECT_FLOAT_EQ(record.levels[LevelContrast][0], 0.0f);

    ToneCurve::ParseChannel(record, 0, QStringLiteral("RGBCurve: 2 0 0 0 0 a 0.1 nan inf"));
    EXPECT_EQ(record.counts[0], 2);
    EXPECT_EQ(record.points[0][0][0], 0.0f);
    EXPECT_FLOAT_EQ(record.points[0][0][1], 0.1f);
    EXPECT_EQ(record.points[0][1][0], 0.0f);  // not finite: no number
    EXPECT_EQ(record.points[0][1][1], 0.0f);

    // A shortened text: missing levels are 0, a negative count none.
    ToneCurve::ParseChannel(record, 0, QStringLiteral("RGBCurve: -4 0.5"));
    EXPECT_EQ(record.counts[0], 0);
    EXPECT_FLOAT_EQ(record.levels[LevelMidtones][0], 0.5f);
    EXPECT_EQ(record.levels[LevelHighlights][0], 0.0f);
}

// Levels beyond -1..1 and coordinates beyond 0..1 read as the nearest value the editor can set,
// so the editor, the text it sends back and the render read one curve.
TEST(ToneCurveText, LevelsAndCoordinatesAreLimitedWhenRead) {
    // Limiting applies to finite numbers: 1e30 fits a float and becomes 1, but 1e39 doesn't fit
    // and reads as 0, like inf and nan. -0.0001 is a valid level and is kept, while as a
    // coordinate it rises to 0.
    const struct {
        const char* field;
        float level;       // the field read as a level
        float coordinate;  // the field read as x or y
    } cases[] = {
        {"1e30", 1.0f, 1.0f},     {"-1e30", -1.0f, 0.0f},      {"1.0001", 1.0f, 1.0f},
        {"-1.0001", -1.0f, 0.0f}, {"-0.0001", -0.0001f, 0.0f}, {"nan", 0.0f, 0.0f},
        {"inf", 0.0f, 0.0f},      {"-inf", 0.0f, 0.0f},        {"1e39", 0.0f, 0.0f},
        {"0.25", 0.25f, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString f = QLatin1String(c.field);
        ToneCurveRecord record;
        // The field fills the four levels and the middle point. The outer points are fixed, and
        // the checks below look at the point with index 1.
        ToneCurve::ParseChannel(record, 2,
                                QStringLiteral("GreenCurve: 3 %1 %1 %1 %1 0 0 %1 %1 1 1").arg(f));
        for (int level = 0; level < 4; ++level)
            EXPECT_FLOAT_EQ(record.levels[level][2], c.level) << "level " << level;
        EXPECT_FLOAT_EQ(record.points[2][1][0], c.coordinate);
        EXPECT_FLOAT_EQ(record.points[2][1][1], c.coordinate);

        // The channel then evaluates as a curve of the editor's range would.
        ToneCurve curve = StraightCurve();
        ToneCurveRecord straight;
        curve.ExportPoints(straight);
        // The same field is now used for the levels of a straight line. The second curve gets the
        // expected level through SetLevel, so equal results show that the limited text behaves
        // like a value set directly.
        ToneCurve::ParseChannel(straight, 0,
                                QStringLiteral("RGBCurve: 2 %1 %1 %1 %1 0 0 1 1").arg(f));
        curve.ImportPoints(straight, 0);
        ToneCurve bounded = StraightCurve();
        for (const ToneCurveLevel level :
             {LevelMidtones, LevelContrast, LevelShadows, LevelHighlights})
            bounded.SetLevel(0, level, c.level);
        for (const float x : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
            EXPECT_FLOAT_EQ(curve.Evaluate(0, x), bounded.Evaluate(0, x)) << x;
    }
}

// ---------------------------------------------------------------- record export and import

TEST(ToneCurveRecord, ExportKeepsTheLowest25AndClamps) {
    ToneCurve curve = StraightCurve();
    // The points at 1/30 to 28/30 join the ends at 0 and 1. Export goes up from the lowest input,
    // so index 24 is 24/30, and the end at (1, 1) is among the five left out.
    for (int i = 1; i <= 28; ++i)
        curve.SetPoint(0, i / 30.0f, 0.5f);  // 30 points in all
    // The curve itself accepts points outside 0..1; the limits apply on export. The four inputs
    // -0.5, 0, 1 and 1.5 become 0, 0, 1 and 1, so a record can hold two points with the same x.
    curve.SetPoint(1, -0.5f, -0.2f);
    curve.SetPoint(1, 1.5f, 1.2f);
    ToneCurveRecord record;
    curve.ExportPoints(record);
    EXPECT_EQ(record.counts[0], 25);
    EXPECT_FLOAT_EQ(record.points[0][24][0], 24 / 30.0f);

    EXPECT_EQ(record.counts[1], 4);
    EXPECT_EQ(record.points[1][0][0], 0.0f);
    EXPECT_EQ(record.points[1][0][1], 0.0f);
    EXPECT_EQ(record.points[1][3][0], 1.0f);
    EXPECT_EQ(record.points[1][3][1], 1.0f);
}

TEST(ToneCurveRecord, OnePointExportsAsTheStraightLine) {
    ToneCurve curve = StraightCurve();
    // Passing false lets the channel fall below two points. Setting y at the existing x = 0 then
    // adds none, so a single point (0, 0.4) is left, and its 0.4 does not appear in the export.
    curve.RemovePoint(2, 1.0f, false);
    curve.SetPoint(2, 0.0f, 0.4f);
    ASSERT_EQ(curve.Points(2).size(), 1u);
    ToneCurveRecord record;
    curve.ExportPoints(record);
    EXPECT_EQ(ToneCurve::FormatChannel(record, 2), "GreenCurve: 2 0 0 0 0 0 0 1 1");
}

TEST(ToneCurveRecord, ImportTakesPointsAndLevelsOfOneOrAllChannels) {
    ToneCurveRecord record;
    StraightCurve().ExportPoints(record);
    // Index 0 keeps (0, 0) from the straight line. Index 1 held the end (1, 1) and becomes the
    // middle point, so the end has to be written again at index 2.
    record.counts[3] = 3;
    record.points[3][1][0] = 0.5f;
    record.points[3][1][1] = 0.7f;
    record.points[3][2][0] = 1.0f;
    record.points[3][2][1] = 1.0f;
    record.levels[LevelShadows][3] = 0.25f;
    record.levels[LevelShadows][0] = 0.5f;

    ToneCurve curve = StraightCurve();
    curve.ImportPoints(record, 3);
    ExpectPoints(curve, 3, {{0, 0}, {0.5f, 0.7f}, {1, 1}});
    EXPECT_TRUE(curve.ChannelHasLevels(3));
    EXPECT_FALSE(curve.ChannelHasLevels(0));  // only channel 3 was imported

    curve.ImportPoints(record, -1);
    EXPECT_TRUE(curve.ChannelHasLevels(0));
    ToneCurveRecord back;
    curve.ExportPoints(back);
    // A byte comparison, so importing and exporting must bring back counts, points and levels
    // exactly, and leave the slots without points at zero.
    EXPECT_TRUE(SameRecord(back, record));
}

TEST(ToneCurveRecord, ImportKeepsTheSelection) {
    ToneCurve curve = StraightCurve();
    // SelectPoint returns 0 when a point has exactly this x. The selection is remembered as an
    // input value, so it still applies after the import has replaced the points.
    ASSERT_EQ(curve.SelectPoint(0, 1.0f), 0);
    ToneCurveRecord record;
    curve.ExportPoints(record);
    curve.ImportPoints(record, 0);
    EXPECT_EQ(curve.SelectedInput(0), 1.0f);
}

// ---------------------------------------------------------------- effect tests

TEST(ToneCurveEffect, StraightLineHasNoEffectUntilALevelIsSet) {
    for (int channel = 0; channel < 4; ++channel) {
        for (int level = 0; level < 4; ++level) {
            ToneCurve curve = StraightCurve();
            ToneCurveRecord record;
            curve.ExportPoints(record);
            // Goes through the 16 pairs of channel and level. Even 0.1 counts as an effect while
            // the points still form the straight line, and the next channel must stay without one.
            record.levels[level][channel] = 0.1f;
            curve.ImportPoints(record, -1);
            EXPECT_TRUE(curve.ChannelHasEffect(channel)) << channel << " " << level;
            EXPECT_TRUE(curve.ChannelHasLevels(channel));
            EXPECT_TRUE(curve.HasEffect());
            EXPECT_FALSE(curve.ChannelHasEffect((channel + 1) % 4));
        }
    }
    const ToneCurve parsed = CurveFromText(0, "RGBCurve: 2 0 0 0 0 0 0 1 1");
    EXPECT_FALSE(parsed.HasEffect());

    ToneCurve moved = StraightCurve();
    // Lowering an end point by 0.01 is enough for an effect. It comes from the points, so the
    // channel still reports no levels.
    moved.SetPoint(1, 1.0f, 0.99f);
    EXPECT_TRUE(moved.ChannelHasEffect(1));
    EXPECT_FALSE(moved.ChannelHasLevels(1));
    EXPECT_TRUE(moved.HasEffect());
}

// ---------------------------------------------------------------- evaluation

struct CurveCase {
    const char* text;
    float x;
    float expected;
};

TEST(ToneCurveEvaluate, ControlPointCurves) {
    // Outside its end points the curve is flat: with points at 0.2 and 0.8, input 0.19 gives 0.1
    // and 0.81 gives 0.9. Between them 0.5 gives 0.1 + 0.3 * 0.8 / 0.6 = 0.5. In the last case the
    // spline overshoots to about 2.24 at 0.3 and is cut to 1.
    const CurveCase cases[] = {
        {"RGBCurve: 2 0 0 0 0 0 0 1 1", 0.3f, 0.3f},
        {"RGBCurve: 3 0 0 0 0 0 0 0.5 0.7 1 1", 0.25f, 0.3875f},
        {"RGBCurve: 3 0 0 0 0 0 0 0.5 0.7 1 1", 0.75f, 0.8875f},
        {"RGBCurve: 3 0 0 0 0 0 0 0.5 0.7 1 1", 0.5f, 0.7f},
        {"RGBCurve: 2 0 0 0 0 0.2 0.1 0.8 0.9", 0.0f, 0.1f},
        {"RGBCurve: 2 0 0 0 0 0.2 0.1 0.8 0.9", 0.19f, 0.1f},
        {"RGBCurve: 2 0 0 0 0 0.2 0.1 0.8 0.9", 0.5f, 0.5f},
        {"RGBCurve: 2 0 0 0 0 0.2 0.1 0.8 0.9", 0.81f, 0.9f},
        {"RGBCurve: 2 0 0 0 0 0.2 0.1 0.8 0.9", 1.0f, 0.9f},
        // Outputs are held to 0..1.
        {"RGBCurve: 3 0 0 0 0 0 0 0.1 1 1 1", 0.3f, 1.0f},
    };
    for (const auto& c : cases) {
        ToneCurve curve = CurveFromText(0, c.text);
        EXPECT_NEAR(curve.EvaluateCurve(0, c.x), c.expected, 1e-6f) << c.text << " at " << c.x;
        // The levels in these texts are zero, so the full evaluation must equal the curve alone.
        EXPECT_NEAR(curve.Evaluate(0, c.x), c.expected, 1e-6f) << c.text << " at " << c.x;
    }
}

struct LevelCase {
    int level;
    float value;
    float x;
    float expected;
};

TEST(ToneCurveEvaluate, LevelsOnAStraightLine) {
    // Contrast bends the two halves as mirror images around 0.5. At contrast 1, input 0.25 gives
    // 0.5 * (2 * 0.25)² = 0.125 and 0.75 gives 1 - 0.125 = 0.875; at -1 a square root replaces the
    // square, 0.5 * √0.5 = 0.353553. Midtones of 0.5 take 0.35 to 0.65 and -0.5 takes it back,
    // with 0 and 1 fixed.
    const LevelCase cases[] = {
        {LevelMidtones, 0.5f, 0.35f, 0.65f},
        {LevelMidtones, 0.5f, 0.0f, 0.0f},
        {LevelMidtones, 0.5f, 1.0f, 1.0f},
        {LevelMidtones, -0.5f, 0.65f, 0.35f},
        {LevelContrast, 1.0f, 0.25f, 0.125f},
        {LevelContrast, 1.0f, 0.75f, 0.875f},
        {LevelContrast, -1.0f, 0.25f, 0.353553f},
        {LevelContrast, -1.0f, 0.75f, 0.646447f},
        {LevelShadows, 0.5f, 0.25f, 0.284327f},
        {LevelShadows, -0.5f, 0.25f, 0.181193f},
        {LevelShadows, 0.5f, 0.75f, 0.75f},  // only below 0.5
        {LevelShadows, 0.5f, 0.0f, 0.0f},
        {LevelHighlights, 0.5f, 0.75f, 0.818807f},
        {LevelHighlights, -0.5f, 0.75f, 0.715673f},
        {LevelHighlights, 0.5f, 0.25f, 0.25f},  // only above 0.5
        {LevelHighlights, 0.5f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        // Runs on the RGB channel and on one colour channel, which must treat the levels alike.
        for (int channel : {0, 2}) {
            ToneCurve curve = StraightCurve();
            ToneCurveRecord record;
            curve.ExportPoints(record);
            record.levels[c.level][channel] = c.value;
            curve.ImportPoints(record, -1);
            EXPECT_NEAR(curve.Evaluate(channel, c.x), c.expected, 2e-6f)
                << "level " << c.level << " value " << c.value << " at " << c.x;
            // The curve alone ignores the levels.
            EXPECT_FLOAT_EQ(curve.EvaluateCurve(channel, c.x), c.x);
        }
    }
}

TEST(ToneCurveEvaluate, ContrastCanBeChangedBetweenEvaluations) {
    ToneCurve curve = StraightCurve();
    EXPECT_FLOAT_EQ(curve.Evaluate(0, 0.25f), 0.25f);
    // The evaluation before this line matters: anything the curve prepared for contrast 0 must not
    // be used again once the contrast has changed.
    curve.SetContrast(0, 1.0f);
    EXPECT_FLOAT_EQ(curve.Contrast(0), 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0, 0.25f), 0.125f);
    EXPECT_TRUE(curve.ChannelHasEffect(0));
}

TEST(ToneCurveEvaluate, PointChangesRebuildTheCurve) {
    ToneCurve curve = StraightCurve();
    // Evaluates before editing so that the segments already exist. If SetPoint or RemovePoint left
    // them in place, the later results would still be those of the old points.
    EXPECT_FLOAT_EQ(curve.Evaluate(0, 0.25f), 0.25f);
    curve.SetPoint(0, 0.5f, 0.7f);
    EXPECT_NEAR(curve.Evaluate(0, 0.25f), 0.3875f, 1e-6f);
    curve.RemovePoint(0, 0.5f, true);
    EXPECT_FLOAT_EQ(curve.Evaluate(0, 0.25f), 0.25f);
}

TEST(ToneCurveEvaluate, FewerThanTwoPointsEvaluateAsTheStraightLine) {
    ToneCurve empty;  // channels stay empty until reset or imported
    EXPECT_FLOAT_EQ(empty.Evaluate(0, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(empty.EvaluateCurve(3, 0.8f), 0.8f);

    // The texts give no points, one point, a negative count that reads as none, and no fields at
    // all. The one at (0.5, 0.9) is stored but does not bend or shift the result.
    for (const char* text : {"RGBCurve: 0 0 0 0 0", "RGBCurve: 1 0 0 0 0 0.5 0.9",
                             "RGBCurve: -3 0 0 0 0", "RGBCurve:"}) {
        ToneCurveRecord record;  // zero counts everywhere
        ToneCurve::ParseChannel(record, 0, QString::fromLatin1(text));
        ToneCurve curve;
        curve.ImportPoints(record, -1);
        EXPECT_LT(curve.Points(0).size(), 2u) << text;
        for (float x : {0.0f, 0.3f, 1.0f}) {
            EXPECT_FLOAT_EQ(curve.Evaluate(0, x), x) << text;
        }
    }
    // Levels still bend the straight line.
    ToneCurveRecord record;
    // Contrast 1 with no points: the input passes through unchanged as the straight line and then
    // bends to 0.5 * (2 * 0.25)² = 0.125.
    ToneCurve::ParseChannel(record, 0, QStringLiteral("RGBCurve: 0 0 1 0 0"));
    ToneCurve curve;
    curve.ImportPoints(record, 0);
    EXPECT_FLOAT_EQ(curve.Evaluate(0, 0.25f), 0.125f);
}

// ---------------------------------------------------------------- editing

TEST(ToneCurveEdit, SetRemoveAndSelectPoints) {
    ToneCurve curve = StraightCurve();
    curve.SetPoint(0, 0.5f, 0.6f);
    curve.SetPoint(0, 0.5f, 0.4f);  // same x: y replaced
    ExpectPoints(curve, 0, {{0, 0}, {0.5f, 0.4f}, {1, 1}});

    EXPECT_EQ(curve.SelectPoint(0, 0.5f), 0);
    EXPECT_EQ(curve.SelectedInput(0), 0.5f);
    // A failed selection returns -1 and leaves the earlier one in place, so callers can't rely on
    // it to deselect.
    EXPECT_EQ(curve.SelectPoint(0, 0.25f), -1);
    EXPECT_EQ(curve.SelectedInput(0), 0.5f);

    // RemovePoint returns the y of the point it finds. Removing the selected point also clears the
    // selection, so SelectedInput never names this point once it is gone.
    EXPECT_FLOAT_EQ(curve.RemovePoint(0, 0.5f, true), 0.4f);
    ExpectPoints(curve, 0, {{0, 0}, {1, 1}});
    EXPECT_EQ(curve.SelectedInput(0), -1.0f);  // the removed point was selected

    // The keep-two flag keeps the last two points.
    EXPECT_FLOAT_EQ(curve.RemovePoint(0, 1.0f, true), 1.0f);
    ExpectPoints(curve, 0, {{0, 0}, {1, 1}});
    EXPECT_FLOAT_EQ(curve.RemovePoint(0, 1.0f, false), 1.0f);
    ExpectPoints(curve, 0, {{0, 0}});
    EXPECT_EQ(curve.RemovePoint(0, 0.7f, false), -1.0f);  // no point there

    EXPECT_EQ(curve.SelectPoint(0, 0.0f), 0);
    // An input of -1 is the way to deselect. It reports success although no point lies there.
    EXPECT_EQ(curve.SelectPoint(0, -1.0f), 0);
    EXPECT_EQ(curve.SelectedInput(0), -1.0f);
}

TEST(ToneCurveEdit, ResetOneChannelKeepsTheOthers) {
    ToneCurve curve = StraightCurve();
    curve.SetPoint(0, 0.5f, 0.7f);
    curve.SetPoint(1, 0.5f, 0.7f);
    curve.SetContrast(1, 0.5f);
    // Gives channel 1 a point, a level and a selection, so the reset has all three to clear.
    // Channel 0 keeps its third point.
    curve.SelectPoint(1, 0.5f);
    curve.Reset(1);
    ExpectPoints(curve, 1, {{0, 0}, {1, 1}});
    EXPECT_FALSE(curve.ChannelHasEffect(1));
    EXPECT_EQ(curve.SelectedInput(1), -1.0f);
    EXPECT_EQ(curve.Points(0).size(), 3u);
}

TEST(ToneCurveEdit, OutOfRangeChannelsAreIgnored) {
    ToneCurve curve = StraightCurve();
    // A channel outside 0..3 is no error: the setters do nothing, Evaluate returns 0 and not the
    // input, and Points and FormatChannel return something empty.
    curve.SetPoint(4, 0.5f, 0.5f);
    curve.Reset(7);
    EXPECT_EQ(curve.Evaluate(-2, 0.5f), 0.0f);
    EXPECT_TRUE(curve.Points(9).empty());
    EXPECT_TRUE(ToneCurve::FormatChannel(ToneCurveRecord{}, 4).isEmpty());
    EXPECT_FALSE(curve.HasEffect());
}

// ---------------------------------------------------------------- picks

// The standalone image source's gray: (r + g + b + 1) / 3.
void GrayConverter(int sourceMode, const std::int16_t* source, int targetMode,
                   std::int16_t* target) {
    if (sourceMode == targetMode) {
        for (int i = 0; i < 4; ++i)
            target[i] = source[i];
    } else if (sourceMode == VLColor::ModeRGB && targetMode == VLColor::ModeGray) {
        const int gray = (source[0] + source[1] + source[2] + 1) / 3;
        for (int i = 0; i < 4; ++i)
            target[i] = std::int16_t(gray);
    }
}

class ToneCurvePick : public ::testing::Test {
protected:
    // A pick on the RGB channel needs the gray tone of a colour, and the built-in converter
    // doesn't convert between different modes. TearDown reinstates it so that other tests see the
    // usual state.
    void SetUp() override { VLColor::SetColorConverter(&GrayConverter); }
    void TearDown() override { VLColor::SetColorConverter(nullptr); }
};

TEST_F(ToneCurvePick, WhitePointOnTheRgbChannelUsesTheGrayTone) {
    struct Case {
        int tone;
        Points expected;
    };
    // The white point lands at tone / 255 but not below 0.05: tone 5 would be 0.0196 and is
    // raised. The points above the lowest one are dropped, including the inner point set below and
    // the old end at (1, 1).
    const Case cases[] = {
        {200, {{0, 0}, {200.0f / 255.0f, 1}}},
        {5, {{0, 0}, {0.05f, 1}}},
        {255, {{0, 0}, {1, 1}}},
    };
    for (const auto& c : cases) {
        ToneCurve curve = StraightCurve();
        curve.SelectPoint(0, 1.0f);
        curve.SetPoint(0, 0.5f, 0.6f);
        // True applies the pick to the RGB channel through the colour's gray tone; false applies
        // it to red, green and blue, each with its own value. The pick also clears the channel's
        // selection made above.
        curve.SetWhitePoint(VLColor::FromRgb8(c.tone, c.tone, c.tone), true);
        ExpectPoints(curve, 0, c.expected);
        EXPECT_EQ(curve.SelectedInput(0), -1.0f);
        for (int channel = 1; channel < 4; ++channel)
            EXPECT_FALSE(curve.ChannelHasEffect(channel));
    }
    ToneCurve curve = StraightCurve();
    curve.SetWhitePoint(VLColor::FromRgb8(150, 200, 250), true);  // gray (600 + 1) / 3 = 200
    ExpectPoints(curve, 0, {{0, 0}, {200.0f / 255.0f, 1}});
}

TEST_F(ToneCurvePick, WhiteAndBlackPointsPerColourChannel) {
    ToneCurve curve = StraightCurve();
    curve.SetWhitePoint(VLColor::FromRgb8(200, 5, 255), false);
    ExpectPoints(curve, 0, {{0, 0}, {1, 1}});
    ExpectPoints(curve, 1, {{0, 0}, {200.0f / 255.0f, 1}});
    ExpectPoints(curve, 2, {{0, 0}, {0.05f, 1}});
    ExpectPoints(curve, 3, {{0, 0}, {1, 1}});

    ToneCurve black = StraightCurve();
    // The mirror of the white pick: a black point is held to at most 0.95, so 250 / 255 = 0.98
    // becomes 0.95, while 51 / 255 = 0.2 is used as it is. The highest point, (1, 1), stays.
    black.SetBlackPoint(VLColor::FromRgb8(250, 0, 51), false);
    ExpectPoints(black, 1, {{0.95f, 0}, {1, 1}});
    ExpectPoints(black, 2, {{0, 0}, {1, 1}});
    ExpectPoints(black, 3, {{0.2f, 0}, {1, 1}});
    ExpectPoints(black, 0, {{0, 0}, {1, 1}});
}

TEST_F(ToneCurvePick, PickedEndPushesTheRemainingPointAside) {
    // White point at or below the lowest point: that point moves 0.05 below it.
    ToneCurve white = StraightCurve();
    white.Reset(0);
    // Removing the point at 0 makes (0.3, 0.2) the lowest. The white point at 0.2 lies below it,
    // so the point moves to 0.2 - 0.05 = 0.15 and keeps its y; without the move it would lie to
    // the right of white.
    white.RemovePoint(0, 0.0f, false);
    white.SetPoint(0, 0.3f, 0.2f);
    white.SetPoint(0, 0.6f, 0.5f);
    white.SetWhitePoint(VLColor::FromRgb8(51, 51, 51), true);  // 0.2
    ExpectPoints(white, 0, {{0.15f, 0.2f}, {0.2f, 1}});

    // Black point at or above the highest point: that point moves 0.05 above it.
    ToneCurve black = StraightCurve();
    black.RemovePoint(0, 1.0f, false);
    black.SetPoint(0, 0.3f, 0.4f);
    black.SetPoint(0, 0.6f, 0.9f);
    // The highest point is (0.6, 0.9) once the end at 1 is gone. Black at 0.8 lies above it, so it
    // moves to 0.8 + 0.05 = 0.85 and keeps its y of 0.9.
    black.SetBlackPoint(VLColor::FromRgb8(204, 204, 204), true);  // 0.8
    ExpectPoints(black, 0, {{0.8f, 0}, {0.85f, 0.9f}});
}

TEST_F(ToneCurvePick, GrayPointMakesThePickedColourNeutral) {
    ToneCurve curve = StraightCurve();
    curve.SetPoint(1, 0.3f, 0.5f);  // inner points go
    curve.SetGrayPoint(VLColor::FromRgb8(128, 64, 192));
    // The mean of 128, 64 and 192 is 128. Each colour channel maps its own value to this one tone,
    // so the picked colour comes out with three equal parts.
    const float gray = 384.0f / 3.0f / 255.0f;
    ExpectPoints(curve, 1, {{0, 0}, {128.0f / 255.0f, gray}, {1, 1}});
    ExpectPoints(curve, 2, {{0, 0}, {64.0f / 255.0f, gray}, {1, 1}});
    ExpectPoints(curve, 3, {{0, 0}, {192.0f / 255.0f, gray}, {1, 1}});
    ExpectPoints(curve, 0, {{0, 0}, {1, 1}});  // the RGB channel is never touched

    // The picked position stays inside 0.05..0.95 of the channel's range.
    ToneCurve dark = StraightCurve();
    // Red at 0 and green at 1 would fall on the end points and replace them; 0.05 and 0.95 keep
    // three separate points. The target tone is 255 / 3 / 255 = 1/3.
    dark.SetGrayPoint(VLColor::FromRgb8(0, 255, 0));
    ExpectPoints(dark, 1, {{0, 0}, {0.05f, 1.0f / 3.0f}, {1, 1}});
    ExpectPoints(dark, 2, {{0, 0}, {0.95f, 1.0f / 3.0f}, {1, 1}});
}

TEST_F(ToneCurvePick, GrayPointOnAnEmptyChannelStartsFromTheStraightLine) {
    ToneCurve curve;  // empty channels
    // The ends (0, 0) and (1, 1) have to be put in first: the gray point alone would leave one
    // point, and a channel with fewer than two evaluates as the straight line.
    curve.SetGrayPoint(VLColor::FromRgb8(128, 128, 128));
    const float tone = 128.0f / 255.0f;
    ExpectPoints(curve, 1, {{0, 0}, {tone, tone}, {1, 1}});
}

}  // namespace
