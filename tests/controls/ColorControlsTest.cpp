// The colour controls: the shared recent colours and their preferences, the menu's fixed colours,
// the swatch's dialog, the hue control with the toolkit dialog, and the black-and-white mix.
#include <QColorDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/ColorControl.h"
#include "controls/ColorConverterControl.h"
#include "controls/DynamicColorControl.h"
#include "controls/SliderControl.h"
#include "controls/VLColorDialog.h"
#include "controls/VLColorShower.h"
#include "model/ParameterKeys.h"
#include "support/ControlsTestSupport.h"
#include "system/Preferences.h"

namespace {

// Expected texts go through VLColor's own ToString, so the tests compare colours without fixing
// how the text is written.
QString Rgb(int r, int g, int b) {
    return VLColor::FromRgb8(r, g, b).ToString();
}

// Compares the whole text with the menu's own actions, not those of submenus. Null means there is
// no such entry, which one test uses as its proof of absence.
QAction* MenuAction(ColorControl& control, const QString& text) {
    for (QAction* action : control.Menu()->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Runs `inside` on the modal dialog of type T once it is open.
template <typename T>
void WhenModalOpens(std::function<void(T*)> inside) {
    // The zero timer fires only when an event loop runs, here the dialog's own. So this has to be
    // called before the click that opens the dialog, and `inside` has to close it, or the click
    // never returns. The callback is copied into the lambda because this function has returned by
    // then.
    QTimer::singleShot(0, [inside] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        inside(dialog);
    });
}

void ClickSwatch(QWidget* swatch) {
    QTest::mousePress(swatch, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(swatch, Qt::LeftButton, {}, QPoint(10, 10));
}

class ColorHistoryTest : public testing::Test {
protected:
    // Empties each stored entry before a test creates its first control, because the shared list
    // is read from the store when no control holds it yet. An empty entry shows up as the grey
    // 192, 192, 192.
    void SetUp() override {
        App();
        Preferences preferences;
        for (int i = 0; i < ColorHistory::kSize; ++i) {
            preferences.SetColorHistoryEntry(i, QString());
        }
    }
};

TEST_F(ColorHistoryTest, FreshHistoryIsSixGreysAndKeepsTheSixNewestNewestFirst) {
    // Held by pointer so that the test can destroy it midway and watch the shared list go.
    auto control =
        std::make_unique<ColorControl>(Key::CFd1, QStringLiteral("Dye 1"), QString(), true);
    // This copy keeps the list alive by itself, so it has to be reset below before the release can
    // be seen.
    std::shared_ptr<ColorHistory> history = ColorControl::SharedHistory();
    ASSERT_TRUE(history);
    for (int i = 0; i < ColorHistory::kSize; ++i) {
        EXPECT_EQ(history->At(i).ToString(), Rgb(192, 192, 192));
    }
    for (int i = 1; i <= 7; ++i) {
        // Seven colours go into six places, so red 1 drops out. The repeated 7 then pushes out red
        // 2, which leaves 7, 7, 6, 5, 4, 3.
        history->Add(VLColor::FromRgb8(i, 0, 0));
    }
    history->Add(VLColor::FromRgb8(7, 0, 0));  // a repeat is added again
    const Preferences preferences;
    const QStringList expected{Rgb(7, 0, 0), Rgb(7, 0, 0), Rgb(6, 0, 0),
                               Rgb(5, 0, 0), Rgb(4, 0, 0), Rgb(3, 0, 0)};
    for (int i = 0; i < ColorHistory::kSize; ++i) {
        // Reads the preferences instead of the list, which proves that Add has already written the
        // store while the controls are alive.
        EXPECT_EQ(preferences.ColorHistoryEntry(i), expected[i]) << i;
    }

    // One list for every control; the last control releases it and the next reads the store.
    auto second =
        std::make_unique<ColorControl>(Key::CFd2, QStringLiteral("Dye 2"), QString(), false);
    EXPECT_EQ(ColorControl::SharedHistory(), history);
    history.reset();
    control.reset();
    second.reset();
    // Null only after the test's own reference and both controls are gone.
    EXPECT_FALSE(ColorControl::SharedHistory());
    ColorControl third(Key::CFd3, QStringLiteral("Dye 3"), QString(), false);
    // Place 2 of the stored 7, 7, 6, 5, 4, 3 is red 6, so the new list was filled from the store
    // and not with greys.
    EXPECT_EQ(ColorControl::SharedHistory()->At(2).ToString(), Rgb(6, 0, 0));
}

TEST_F(ColorHistoryTest, FixedAndRecentColoursEmitOnceAndLeaveTheHistory) {
    ColorControl control(Key::CFd1, QStringLiteral("Dye 1"), QString(), true);
    ColorControl::SharedHistory()->Add(VLColor::FromRgb8(10, 20, 30));
    // The log writes a value change as "V key=text" and the closing of a change as "U". One menu
    // choice must give exactly one of each, in that order.
    EmissionLog log(&control);
    QStringList colors;
    QObject::connect(&control, &ColorControl::valueChanged,
                     [&](const VLColor& color) { colors << color.ToString(); });

    struct Case {
        const char* entry;
        QString color;
    };
    // The cases share one control and run in order. If a choice were remembered, White would sit
    // in place 0 by the time "History 0" is triggered, and the expected 10, 20, 30 would fail. No
    // FilterContext is set up in this test, and the foreground entry is expected to give black.
    for (const Case& c : {Case{"Black", Rgb(0, 0, 0)}, Case{"White", Rgb(255, 255, 255)},
                          Case{"History 0", Rgb(10, 20, 30)}, Case{"History 1", Rgb(192, 192, 192)},
                          Case{"Foreground Color", Rgb(0, 0, 0)}}) {
        log.entries.clear();
        colors.clear();
        QAction* action = MenuAction(control, QString::fromLatin1(c.entry));
        ASSERT_NE(action, nullptr) << c.entry;
        action->trigger();
        EXPECT_EQ(log.entries,
                  (QStringList{QStringLiteral("V %1=%2").arg(Key::CFd1).arg(c.color), "U"}))
            << c.entry;
        EXPECT_EQ(colors, QStringList{c.color});
        EXPECT_EQ(control.CurrentColor().ToString(), c.color);
    }
    EXPECT_EQ(ColorControl::SharedHistory()->At(0).ToString(), Rgb(10, 20, 30));
    EXPECT_EQ(ColorControl::SharedHistory()->At(1).ToString(), Rgb(192, 192, 192));

    // A push shows the colour and says nothing.
    log.entries.clear();
    control.SetValueWithKey(Key::CFd1, Rgb(1, 2, 3));
    // Text that cannot be read as a colour leaves the last valid push, 1, 2, 3, in place.
    control.SetValueWithKey(Key::CFd1, QStringLiteral("garbage"));
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_EQ(control.CurrentColor().ToString(), Rgb(1, 2, 3));
}

TEST_F(ColorHistoryTest, MenuOffersTheEyedropperOnlyWhenAskedAndTheImageSourceColours) {
    FakeHostAdapter host;  // foreground 170 grey, background 85 grey
    // Declared after the host it points to and before the controls, so destruction runs controls,
    // context, host.
    FilterContext context(&host);
    ColorControl with(Key::CFd1, QStringLiteral("Dye 1"), QString(), true);
    ColorControl without(1, QStringLiteral("Color 1"), QString(), false);
    EXPECT_NE(MenuAction(with, QStringLiteral("Eyedropper")), nullptr);
    EXPECT_EQ(MenuAction(without, QStringLiteral("Eyedropper")), nullptr);
    EmissionLog log(&with);
    // With a context in place the two entries follow the host's greys, 170 and then 85, and each
    // choice closes with its own "U".
    MenuAction(with, QStringLiteral("Foreground Color"))->trigger();
    MenuAction(with, QStringLiteral("Background Color"))->trigger();
    EXPECT_EQ(log.entries,
              (QStringList{QStringLiteral("V %1=%2").arg(Key::CFd1).arg(Rgb(170, 170, 170)), "U",
                           QStringLiteral("V %1=%2").arg(Key::CFd1).arg(Rgb(85, 85, 85)), "U"}));
}

TEST_F(ColorHistoryTest, SwatchDialogOkReportsAndRemembersCancelChangesNothing) {
    ColorControl control(Key::CFd1, QStringLiteral("Dye 1"), QString(), true);
    control.SetValueWithKey(Key::CFd1, Rgb(10, 20, 30));
    auto* swatch = control.findChild<ColorControlSwatch*>();
    EmissionLog log(&control);

    // The hue is edited before the rejection, so the check covers a dialog whose colour had really
    // changed. Neither a value nor an undo step may reach the log.
    WhenModalOpens<VLColorDialog>([](VLColorDialog* dialog) {
        dialog->findChild<VLColSpinBox*>()->setValue(200);  // the hue field, first in the panel
        dialog->reject();
    });
    ClickSwatch(swatch);
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_EQ(control.CurrentColor().ToString(), Rgb(10, 20, 30));

    WhenModalOpens<VLColorDialog>([](VLColorDialog* dialog) {
        dialog->Panel()->setColorAndEmitColorChanged(VLColor::FromRgb8(40, 50, 60));
        dialog->accept();
    });
    ClickSwatch(swatch);
    EXPECT_EQ(log.entries,
              (QStringList{QStringLiteral("V %1=%2").arg(Key::CFd1).arg(Rgb(40, 50, 60)), "U"}));
    // Accepting is what puts a colour at the head of the shared list. The menu choices in the test
    // above leave it alone.
    EXPECT_EQ(ColorControl::SharedHistory()->At(0).ToString(), Rgb(40, 50, 60));
}

TEST(DynamicColorControl, PushMovesTheHueAndTheHueKeepsSaturationAndValue) {
    App();
    DynamicColorControl control(Key::CFfc, QStringLiteral("Filter Color"), QString(), 60);
    auto* slider = control.findChild<HueSlider*>();
    EmissionLog log(&control);
    control.SetValueWithKey(Key::CFfc, Rgb(0, 255, 0));  // hue 120
    EXPECT_EQ(slider->value(), 120);
    EXPECT_TRUE(log.entries.isEmpty());

    // This colour has saturation 127 and value 255. Turning the hue to 240 keeps both, which gives
    // 128, 128, 255. The expected colour is computed with QColor so that its rounding matches.
    control.SetValueWithKey(Key::CFfc, Rgb(255, 128, 128));
    slider->setValue(240);
    const QColor expected = QColor::fromHsv(240, QColor(255, 128, 128).hsvSaturation(), 255);
    // Moving the slider reports the value alone. The "U" is left to the mouse release, so a whole
    // drag is one undo step.
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("V %1=%2").arg(Key::CFfc).arg(
                               Rgb(expected.red(), expected.green(), expected.blue()))});

    // Black stays black at every hue, and so does its track.
    control.SetValueWithKey(Key::CFfc, Rgb(0, 0, 0));
    log.entries.clear();
    // With value 0 each hue is the same black, yet the move is still reported.
    slider->setValue(60);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("V %1=%2").arg(Key::CFfc).arg(Rgb(0, 0, 0))});
    for (int x : {0, 90, 359}) {
        EXPECT_EQ(slider->Track().pixel(x, 0), qRgb(0, 0, 0));
    }
    // Every release of the hue slider closes the change.
    log.entries.clear();
    QTest::mouseRelease(slider, Qt::LeftButton);
    EXPECT_EQ(log.entries, QStringList{"U"});
}

TEST(DynamicColorControl, CancelledToolkitDialogRestoresTheColourWithoutAnUndoStep) {
    App();
    DynamicColorControl control(Key::CFfc, QStringLiteral("Filter Color"), QString(), 0);
    control.SetValueWithKey(Key::CFfc, Rgb(200, 100, 50));
    auto* bar = control.findChild<ColorBar*>();
    EmissionLog log(&control);
    bool openWhileShown = false;
    // Captures by reference are fine here, because ClickSwatch returns only after the dialog has
    // closed. The open flag has to be read inside, as it is false again afterwards.
    WhenModalOpens<QColorDialog>([&](QColorDialog* dialog) {
        openWhileShown = ColorDialogOpen();
        dialog->setCurrentColor(QColor(0, 0, 255));
        dialog->setCurrentColor(QColor(0, 255, 0));
        dialog->reject();
    });
    ClickSwatch(bar);
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(ColorDialogOpen());
    const QString key = QString::number(Key::CFfc);
    // Both colours tried in the dialog are reported live. The rejection then sends the starting
    // colour 200, 100, 50 as a third value, with no "U" after it.
    EXPECT_EQ(log.entries,
              (QStringList{"V " + key + "=" + Rgb(0, 0, 255), "V " + key + "=" + Rgb(0, 255, 0),
                           "V " + key + "=" + Rgb(200, 100, 50)}));

    log.entries.clear();
    WhenModalOpens<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(10, 20, 30));
        dialog->accept();
    });
    ClickSwatch(bar);
    // Only the tail is compared, which leaves open how often the colour is reported before
    // acceptance. The last value must be the accepted one, followed by "U".
    EXPECT_EQ(log.entries.mid(log.entries.size() - 2),
              (QStringList{"V " + key + "=" + Rgb(10, 20, 30), "U"}));
}

TEST(ColorConverterControl, PushedTextsAndSliderMoves) {
    App();
    ColorConverterControl control(Key::BWcc);
    const QList<IntSliderControl*> parts = control.findChildren<IntSliderControl*>();
    // Fatal, because the code below takes the fifth slider by index.
    ASSERT_EQ(parts.size(), 6);
    // Joins the six edit boxes with single spaces, the same form as the pushed text, so the two
    // can be compared directly.
    auto shown = [&] {
        QStringList values;
        for (IntSliderControl* part : parts) {
            values << part->findChild<SliderEditBox*>()->text();
        }
        return values.join(' ');
    };
    EmissionLog log(&control);
    struct Case {
        const char* pushed;
        const char* shown;
    };
    // Each case starts from what the one before left showing. The trailing space in the second
    // makes the whole push ignored, so 1 to 6 never appear. The "x" in the last is read as 0 and
    // takes the third place from -10 to 0.
    for (const Case& c :
         {Case{"0 40 -10 0 -40 10", "0 40 -10 0 -40 10"}, Case{"1 2 3 4 5 6 ", "0 40 -10 0 -40 10"},
          Case{"0 40  -10 0 -40 10", "0 40 -10 0 -40 10"},
          Case{"0 40 x 0 -40 10", "0 40 0 0 -40 10"}}) {
        control.SetValueWithKey(Key::BWcc, QString::fromLatin1(c.pushed));
        EXPECT_EQ(shown(), QString::fromLatin1(c.shown)) << c.pushed;
    }
    EXPECT_TRUE(log.entries.isEmpty());

    // Puts -10 back in the third place, which the last case had left at 0.
    control.SetValueWithKey(Key::BWcc, QStringLiteral("0 40 -10 0 -40 10"));
    auto* blues = parts[4]->findChild<CustomSlider*>();
    // Steps through seven positions like a drag, starting one below the shown -40 and ending at
    // -35.
    for (int position = -41; position <= -35; ++position) {
        blues->setValue(position);
    }
    QTest::mouseRelease(blues, Qt::LeftButton);
    ASSERT_FALSE(log.entries.isEmpty());
    // However many values the drag reports, its release closes them as a single change.
    EXPECT_EQ(log.entries.count("U"), 1);
    EXPECT_EQ(log.entries.last(), QStringLiteral("U"));
    EXPECT_EQ(log.entries[log.entries.size() - 2],
              QStringLiteral("V %1=0 40 -10 0 -35 10").arg(Key::BWcc));
    // The parts must not report under keys of their own. Each value carries the control's key and,
    // as checked above, the text of all six numbers.
    for (const QString& entry : log.entries) {
        EXPECT_TRUE(entry == "U" || entry.startsWith(QStringLiteral("V %1=").arg(Key::BWcc)));
    }
}

}  // namespace
