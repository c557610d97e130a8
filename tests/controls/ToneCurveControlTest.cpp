// The tone-curve editor: levels through the model, pushed texts, curve files and their errors.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include "controls/ColorPickButton.h"
#include "controls/CurveFile.h"
#include "controls/SliderControl.h"
#include "controls/ToneCurveControl.h"
#include "model/ParameterKeys.h"
#include "support/ControlsTestSupport.h"
#include "system/UserPrompt.h"

namespace {

// Drives the tone-curve editor without a user and compares its curve, its sliders and the signals
// it sends. The fixture swaps in this prompt, which records message texts, and a file-name dialog
// that returns the member answer. A test sets answer before each Load or Save, and afterwards
// finds any error text in messages. Values enter through slider changes, pushed channel texts or
// curve files, and leave as ValueChanged signals that carry a key and the text of a whole channel.
// Both replacements outlive a single control, so TearDown has to put the former state back.
class RecordingPrompt : public UserPrompt {
public:
    explicit RecordingPrompt(QStringList& texts) : texts(texts) {}
    // Answers at once, so an error box neither blocks the test nor needs a click.
    int Ask(const Request& request) override {
        texts << request.text;
        return kOk;
    }
    // Only a reference: the list belongs to the fixture, which has to outlive the prompt.
    QStringList& texts;
};

class ToneCurveControlTest : public testing::Test {
protected:
    void SetUp() override {
        previous = SetPrompt(std::make_unique<RecordingPrompt>(messages));
        // The lambda reads answer when the dialog is asked for, not when it is installed, so a
        // test can change the path between calls.
        ToneCurveControl::SetFileNameDialog(
            [this](bool, const QString&, const QString&, const QString&) { return answer; });
    }
    // The dialog lambda holds the fixture's this pointer and the prompt refers to its list. Both
    // have to go before the fixture is destroyed.
    void TearDown() override {
        ToneCurveControl::SetFileNameDialog({});
        SetPrompt(std::move(previous));
    }

    // Reads the number from the slider widget itself, so the tests check what the user would see
    // and not only the curve behind it.
    int SliderValue(ToneCurveControl& control, int subKey) {
        return control.LevelSlider(subKey)->findChild<QSlider*>()->value();
    }

    QStringList messages;
    std::unique_ptr<UserPrompt> previous;
    QString answer;
    QTemporaryDir dir;
};

TEST_F(ToneCurveControlTest, MidtonesSliderSetsTheLevelAndTheModelBends) {
    ToneCurveControl control(nullptr, false);
    QSignalSpy values(&control, &ParameterControl::ValueChanged);
    // Slider units are hundredths of a level, so 50 becomes 0.5. In the channel text the midtones
    // come first after the point count, although their slider index is 2.
    control.sliderChanged(2, 50);
    const LevelShape shape = control.Curve().Shape(0, LevelMidtones);
    EXPECT_NEAR(shape.K, 1.40833f, 1e-5f);
    EXPECT_NEAR(shape.P, 0.57507f, 1e-5f);
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values[0][0].toInt(), Key::CErg);
    EXPECT_EQ(values[0][1].toString(), QStringLiteral("RGBCurve: 2 0.5 0 0 0 0 0 1 1"));
    // Moving the slider back to 0 has to restore an exact identity, not a bend that is merely very
    // small.
    control.sliderChanged(2, 0);
    EXPECT_TRUE(control.Curve().Shape(0, LevelMidtones).identity);
}

TEST_F(ToneCurveControlTest, PushedTextsUpdateOnlyTheirChannel) {
    ToneCurveControl control(nullptr, false);
    QSignalSpy values(&control, &ParameterControl::ValueChanged);
    // The text holds the point count, four levels and then x y pairs. This one gives red a
    // contrast of 0.4 and the points (0, 0), (0.5, 0.6) and (1, 1).
    control.SetValueWithKey(Key::CEre, QStringLiteral("RedCurve: 3 0 0.4 0 0 0 0 0.5 0.6 1 1"));
    EXPECT_EQ(SliderValue(control, 0), 0);  // channel 0 is current
    EXPECT_EQ(control.Curve().Points(1).size(), 3u);
    // The levels in the text are ordered midtones, contrast, shadows, then the one for slider 3.
    // So 0.25 in second place appears on slider 0 as 25, and -0.5 in third place on slider 1 as
    // -50.
    control.SetValueWithKey(Key::CErg, QStringLiteral("RGBCurve: 2 0 0.25 -0.5 0 0 0 1 1"));
    EXPECT_EQ(SliderValue(control, 0), 25);   // contrast
    EXPECT_EQ(SliderValue(control, 1), -50);  // shadows

    // A text the parser refuses leaves its channel as it was.
    control.SetValueWithKey(Key::CEre, QStringLiteral("BlueCurve: 2 0 0 0 0 0 0 1 1"));
    control.SetValueWithKey(Key::CEre, QString());
    // The refused text had two points, so a count of three shows that the red curve pushed first
    // is still there.
    EXPECT_EQ(control.Curve().Points(1).size(), 3u);
    // Pushed values are not sent back; otherwise the model and the editor could keep answering
    // each other.
    EXPECT_EQ(values.count(), 0);
    EXPECT_EQ(control.InputBox()->text(), QStringLiteral("   "));  // no point selected: blank
    EXPECT_FALSE(control.InputBox()->isEnabled());
}

// Values beyond the editor's ranges, pushed or from a curve file, show as the limits, and what
// the editor sends back is the curve it shows.
TEST_F(ToneCurveControlTest, OutOfRangeValuesShowAsTheLimitsAndGoBackAsShown) {
    // Finite values stop at the nearer limit, but "inf" counts as no number and becomes 0 like
    // "nan", not 100. The 0.5 row checks that a value within range passes unchanged.
    const struct {
        const char* value;
        int slider;   // every level slider
        float point;  // x and y of the middle point
    } cases[] = {
        {"1e30", 100, 1.0f}, {"-1e30", -100, 0.0f}, {"1.004", 100, 1.0f}, {"-1.004", -100, 0.0f},
        {"nan", 0, 0.0f},    {"inf", 0, 0.0f},      {"0.5", 50, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString v = QLatin1String(c.value);
        // arg() replaces every %1 at once, so one value fills all four levels and both coordinates
        // of the middle point.
        const QString text = QStringLiteral("RGBCurve: 3 %1 %1 %1 %1 0 0 %1 %1 1 1").arg(v);
        ToneCurveControl pushed(nullptr, false);
        pushed.SetValueWithKey(Key::CErg, text);

        QFile file(dir.filePath(QStringLiteral("wide.f1c")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // All four channels have to be present: a file with only channel 0 is refused as a parse
        // error, as FileErrorsShowTheirBoxAndChangeNothing shows.
        file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<tone_curve>"
                                  "<channel index=\"0\">%1</channel>"
                                  "<channel index=\"1\">RedCurve: 2 0 0 0 0 0 0 1 1</channel>"
                                  "<channel index=\"2\">GreenCurve: 2 0 0 0 0 0 0 1 1</channel>"
                                  "<channel index=\"3\">BlueCurve: 2 0 0 0 0 0 0 1 1</channel>"
                                  "</tone_curve>\n")
                       .arg(text)
                       .toLatin1());
        // Closing writes the buffered text to disk before Load opens the file by name.
        file.close();
        ToneCurveControl loaded(nullptr, false);
        QSignalSpy sent(&loaded, &ParameterControl::ValueChanged);
        answer = file.fileName();
        loaded.Load();
        ASSERT_EQ(sent.count(), 4);

        for (ToneCurveControl* control : {&pushed, &loaded}) {
            for (int sub = 0; sub < 4; ++sub) {
                EXPECT_EQ(SliderValue(*control, sub), c.slider) << sub;
                EXPECT_EQ(control->LevelSlider(sub)->findChild<QLineEdit*>()->text().toInt(),
                          c.slider)
                    << sub;
            }
            const ToneCurve::PointMap& points = control->Curve().Points(0);
            for (const auto& [x, y] : points) {
                // A NaN fails these comparisons too, so this also catches a coordinate that is not
                // a number.
                EXPECT_TRUE(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f) << x << " " << y;
            }
            // Points are keyed by x. A middle point limited to 0 or 1 therefore shares the key of
            // an end point, and the map holds one entry there.
            EXPECT_EQ(points.count(c.point), 1u);
        }
        // The channel the editor sends is the one it draws.
        ToneCurveRecord shown;
        loaded.Curve().ExportPoints(shown);
        EXPECT_EQ(sent[0][1].toString(), ToneCurve::FormatChannel(shown, 0));
        ToneCurve drawn;
        ToneCurveRecord record;
        drawn.Reset(-1);
        // Fills the record with a plain curve first, so that all channels are valid before the
        // sent text replaces channel 0.
        drawn.ExportPoints(record);
        ToneCurve::ParseChannel(record, 0, sent[0][1].toString());
        drawn.ImportPoints(record, 0);
        // Checks the way back as well: parsing the sent text gives exactly the points the editor
        // holds, so nothing is lost in the number format.
        EXPECT_EQ(drawn.Points(0), loaded.Curve().Points(0));
    }
}

TEST_F(ToneCurveControlTest, SavedCurveLoadsBackAndNamesGetTheSuffix) {
    ToneCurveControl control(nullptr, false);
    control.SetValueWithKey(Key::CEgr, QStringLiteral("GreenCurve: 3 0 0 0 0.2 0 0 0.3 0.5 1 1"));
    control.sliderChanged(3, -40);
    // Without a suffix the name gets ".f1c" added.
    answer = dir.filePath(QStringLiteral("mycurve"));
    control.Save();
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("mycurve.f1c"))));
    // The suffix check respects case, so "F1C" does not count and a second suffix is added.
    answer = dir.filePath(QStringLiteral("mycurve.F1C"));
    control.Save();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("mycurve.F1C.f1c"))));

    ToneCurveControl loaded(nullptr, false);
    QSignalSpy values(&loaded, &ParameterControl::ValueChanged);
    QSignalSpy undo(&loaded, &ToneCurveControl::AddUndoStep);
    answer = dir.filePath(QStringLiteral("mycurve.f1c"));
    loaded.Load();
    ASSERT_EQ(values.count(), 4);
    // Four channel values but a single undo step, so one undo takes back the whole load.
    EXPECT_EQ(undo.count(), 1);
    ToneCurveRecord expected;
    // Compares texts from the saving control with those sent by the loading one, which covers the
    // levels as well as the points.
    control.Curve().ExportPoints(expected);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(values[channel][1].toString(), ToneCurve::FormatChannel(expected, channel));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ToneCurveControlTest, FileErrorsShowTheirBoxAndChangeNothing) {
    ToneCurveControl control(nullptr, false);
    // Well-formed XML with only one of the four channels, so the refusal comes from the content
    // and not from the syntax.
    QFile bad(dir.filePath(QStringLiteral("three.f1c")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(
        "<?xml version=\"1.0\"?>\n<tone_curve><channel index=\"0\">RGBCurve: 2 0 0 0 0 0 0 "
        "1 1</channel></tone_curve>\n");
    bad.close();
    QSignalSpy values(&control, &ParameterControl::ValueChanged);
    answer = bad.fileName();
    control.Load();
    answer = dir.filePath(QStringLiteral("missing.f1c"));
    control.Load();
    // A folder where the file should go: the write fails and the folder stays.
    answer = dir.filePath(QStringLiteral("taken.f1c"));
    ASSERT_TRUE(QDir().mkpath(answer));
    control.Save();
    EXPECT_TRUE(QFileInfo(answer).isDir());
    answer.clear();  // cancelled
    control.Save();
    control.Load();
    // The texts appear in the order of the attempts. The cancelled Save and Load add none.
    EXPECT_EQ(messages, QStringList({QStringLiteral("Error while parsing XML"),
                                     QStringLiteral("The file could not be opened"),
                                     QStringLiteral("The file could not be written")}));
    EXPECT_EQ(values.count(), 0);
}

TEST_F(ToneCurveControlTest, GrayscaleFormOffersOneChannelAndResetsAllFour) {
    ToneCurveControl control(nullptr, true);
    EXPECT_EQ(control.ChannelBox()->count(), 1);
    EXPECT_EQ(control.ChannelBox()->itemText(0), QStringLiteral("Gray"));
    EXPECT_FALSE(control.Eyedropper(0)->isEnabled());
    EXPECT_TRUE(control.Eyedropper(-1)->isEnabled());
    QSignalSpy values(&control, &ParameterControl::ValueChanged);
    // The form offers one channel, yet a reset has to send all four keys, or the other three would
    // keep their old curves in the model.
    control.Reset();
    ASSERT_EQ(values.count(), 4);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_EQ(values[channel][0].toInt(), control.Keys()[channel]);
}

}  // namespace
