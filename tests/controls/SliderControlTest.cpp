// The slider family: value <-> position mapping (linear and round a pivot), undo steps on release,
// the edit box's typing, stepping and commit rules, and double click to default.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "controls/ControlText.h"
#include "controls/SliderControl.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "support/ControlsTestSupport.h"

namespace {

constexpr int kKey = ParameterKey("Tsl1");

CustomSlider* SliderOf(SliderControl& control) {
    return control.findChild<CustomSlider*>();
}

SliderEditBox* EditOf(SliderControl& control) {
    return control.findChild<SliderEditBox*>();
}

void FocusOut(QWidget* widget) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &out);
}

// The last ValueChanged value in a log, as a number.
double LastValue(const EmissionLog& log) {
    // Searches from the end, because an undo entry "U" may follow the last value.
    for (auto it = log.entries.crbegin(); it != log.entries.crend(); ++it) {
        if (it->startsWith('V')) {
            return it->section('=', 1).toDouble();
        }
    }
    // NAN makes every EXPECT_NEAR on the result fail, so a missing value cannot pass as a number.
    return NAN;
}

// The position is computed in floating point and then truncated: 29 / 100 x 100 comes out just
// below 29 and gives 28. The edit box shows the pushed value itself, so the two may differ by one.
TEST(SliderControl, IntegerPushShowsTheValueAtTheTruncatedPosition) {
    App();
    IntSliderControl control(kKey, QStringLiteral("Amount"), QStringLiteral("tip"), 0, 100, 0);
    EmissionLog log(&control);
    control.SetValueWithKey(kKey, 29);
    EXPECT_EQ(EditOf(control)->text(), QStringLiteral("29"));
    EXPECT_EQ(SliderOf(control)->value(), 28);
    control.SetValueWithKey(kKey, 250);  // clamped for the handle, shown as it is
    EXPECT_EQ(SliderOf(control)->value(), 100);
    EXPECT_EQ(EditOf(control)->text(), QStringLiteral("250"));
    control.SetValueWithKey(kKey + 1, 5);
    EXPECT_EQ(EditOf(control)->text(), QStringLiteral("250"));
    EXPECT_TRUE(log.entries.isEmpty());
}

// The travel is 1000 steps, and the fraction 0.8 puts the pivot value 1.1 at position 800.
// Position 400 is half of the first segment, 1.0 + 0.5 x 0.1 = 1.05. The value 1.3 is half of the
// second, 800 + 0.5 x 200 = 900.
TEST(SliderControl, PivotMapsBothWays) {
    App();
    DoubleSliderControl control(kKey, QStringLiteral("Size"), QString(), 1.0, 1.5, 0.8, 1.1, 0.1,
                                0);
    EmissionLog log(&control);
    struct Case {
        int position;
        double value;
    };
    // Each position differs from the one before it, because the slider signals only changes.
    for (const Case& c : {Case{800, 1.1}, Case{1000, 1.5}, Case{400, 1.05}, Case{0, 1.0}}) {
        SliderOf(control)->setValue(c.position);
        EXPECT_NEAR(LastValue(log), c.value, 1e-12) << c.position;
        EXPECT_EQ(EditOf(control)->text(), QString::number(c.value, 'f', 2));
    }
    // The last value, 0.5, lies below the minimum and is held at position 0.
    for (const Case& c : {Case{800, 1.1}, Case{900, 1.3}, Case{1000, 1.5}, Case{0, 0.5}}) {
        control.SetDisplayValue(c.value);
        EXPECT_EQ(SliderOf(control)->value(), c.position) << c.value;
    }
}

TEST(SliderControl, ZeroLengthPivotSegmentGivesItsStartNotANumber) {
    App();
    // The first segment covers no travel, so its start position divides 0 by 0: the quotient
    // counts as 0 and the value is the segment's start.
    struct Case {
        double min;
        double fraction;  // trunc(min + 20 x fraction) = min
        int start;
    };
    // With 0.04 the pivot lies at trunc(0 + 0.8) = 0, the minimum. 1e-300 is too small to change
    // -10 at all, so that pivot also falls on the start.
    for (const Case& c : {Case{0.0, 0.04, 0}, Case{-10.0, 1e-300, -10}}) {
        SliderControl flat(
            kKey,
            SliderSpec{"Flat", {}, c.min, c.min + 20.0, c.fraction, c.min + 5.0, 1.0, true, 0});
        EmissionLog log(&flat);
        // Moves away first, so that the return to the start is a change and gets logged.
        SliderOf(flat)->setValue(c.start + 4);
        SliderOf(flat)->setValue(c.start);
        EXPECT_EQ(log.entries.last(), QStringLiteral("V %1=%2").arg(kKey).arg(c.start)) << c.min;
    }

    // The first segment covers no values (pivot value = minimum).
    DoubleSliderControl empty(kKey, QStringLiteral("Empty"), QString(), 1.0, 2.0, 0.5, 1.0, 0.1, 0);
    // Positions 0 and 500 both stand for 1.0 here, as the segment between them has no width in
    // values; the lower one is used.
    empty.SetDisplayValue(1.0);
    EXPECT_EQ(SliderOf(empty)->value(), 0);
    empty.SetDisplayValue(NAN);  // not a number shows as the minimum's position
    EXPECT_EQ(SliderOf(empty)->value(), 0);
}

// A fiftieth of 100 steps is 2, and the move must be larger: 2 adds no undo step, 3 adds one.
TEST(SliderControl, ReleaseAddsAnUndoStepOnlyPastAFiftiethOfTheTravel) {
    App();
    struct Case {
        int position;
        bool undo;
    };
    for (const Case& c : {Case{2, false}, Case{3, true}, Case{-2, false}}) {
        IntSliderControl control(kKey, QStringLiteral("Amount"), QString(), 0, 100, 40);
        // The minus sign is only a mark: this row pushes the value 0 before the log starts and
        // then moves to position 2.
        if (c.position < 0) {
            control.SetValueWithKey(kKey, 0);
        }
        EmissionLog log(&control);
        SliderOf(control)->setValue(std::abs(c.position));
        QTest::mouseRelease(SliderOf(control), Qt::LeftButton);
        EXPECT_EQ(log.entries.count("U"), c.undo ? 1 : 0) << c.position;
    }
    // The threshold counts from the last undo step, not from the press.
    IntSliderControl control(kKey, QStringLiteral("Amount"), QString(), 0, 100, 40);
    EmissionLog log(&control);
    // The move to 5 is 5 steps from the start and adds the first undo step. 7 and 3 are each only
    // 2 away from 5, so they add none, although 7 to 3 is a move of 4. 8 is 3 away from 5 and adds
    // the second.
    SliderOf(control)->setValue(5);
    QTest::mouseRelease(SliderOf(control), Qt::LeftButton);
    SliderOf(control)->setValue(7);
    QTest::mouseRelease(SliderOf(control), Qt::LeftButton);
    SliderOf(control)->setValue(3);
    QTest::mouseRelease(SliderOf(control), Qt::LeftButton);
    EXPECT_EQ(log.entries.count("U"), 1);
    SliderOf(control)->setValue(8);
    QTest::mouseRelease(SliderOf(control), Qt::LeftButton);
    EXPECT_EQ(log.entries.count("U"), 2);
}

TEST(SliderEditBox, IntegerCommitClampsRestoresAndRefusesLetters) {
    App();
    IntSliderControl control(kKey, QStringLiteral("Seed"), QString(), 1, 100, 0);
    control.SetValueWithKey(kKey, 40);
    SliderEditBox* edit = EditOf(control);
    EmissionLog log(&control);

    // The minimum is 1, so 0 is raised to 1, and the clamped value is what gets reported, shown
    // and set on the slider.
    edit->setText(QStringLiteral("0"));
    FocusOut(edit);
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("V %1=1").arg(kKey), "U"}));
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_EQ(SliderOf(control)->value(), 1);

    log.entries.clear();
    // An empty box goes back to the last value and reports it again with an undo step, unlike the
    // unchanged text below, which reports nothing.
    edit->clear();
    FocusOut(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("V %1=1").arg(kKey), "U"}));

    log.entries.clear();
    edit->setText(QStringLiteral("1"));
    FocusOut(edit);  // unchanged: nothing to report
    EXPECT_TRUE(log.entries.isEmpty());

    edit->setText(QStringLiteral("7"));
    // Letters are sent as key presses, since setText would skip the key handling that refuses
    // them.
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
}

TEST(SliderEditBox, DoubleTypingRefusesAThirdDecimalAndValuesAboveTheTop) {
    App();
    DoubleSliderControl control(kKey, QStringLiteral("Size"), QString(), 1.0, 1.5, 0.1, 0);
    SliderEditBox* edit = EditOf(control);
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Each key is checked as it arrives. The 4 in 1.234 would be a third decimal and is dropped,
    // and 2 is above the top of 1.5, so the box stays empty. The row with 0.5 must stay last,
    // because the focus loss after the loop commits the text it leaves.
    for (const Case& c :
         {Case{"1.234", "1.23"}, Case{"2", ""}, Case{"1.4", "1.4"}, Case{"0.5", "0.5"}}) {
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // Below the bottom stays typeable and is clamped on commit.
    EmissionLog log(&control);
    FocusOut(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("1.00"));
}

TEST(SliderEditBox, ArrowAndPageKeysStep) {
    App();
    IntSliderControl control(kKey, QStringLiteral("Amount"), QString(), 0, 100, 0);
    control.SetValueWithKey(kKey, 50);
    SliderEditBox* edit = EditOf(control);
    EmissionLog log(&control);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* shown;
    };
    // The rows build on each other from 50: Shift+Up adds 10, Up adds 1, Page Down takes 10, Down
    // takes 1. Page Up with Shift still adds 10, not more. A new row changes what the rows after
    // it must show.
    for (const Case& c : {Case{Qt::Key_Up, Qt::ShiftModifier, "60"}, Case{Qt::Key_Up, {}, "61"},
                          Case{Qt::Key_PageDown, {}, "51"}, Case{Qt::Key_Down, {}, "50"},
                          Case{Qt::Key_PageUp, Qt::ShiftModifier, "60"},
                          Case{Qt::Key_Up, Qt::ShiftModifier, "70"}}) {
        QTest::keyClick(edit, static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(log.entries.first(), QStringLiteral("V %1=60").arg(kKey));
    control.SetValueWithKey(kKey, 95);
    QTest::keyClick(edit, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("100"));  // clamped to the top
}

TEST(SliderEditBox, WindowShortcutKeysGoToTheWindowUntyped) {
    App();
    struct Page : QWidget {
        QList<int> keys;
        void keyPressEvent(QKeyEvent* event) override {
            // The click with the Control modifier also sends a press of the Control key itself,
            // which is left out of the list.
            if (event->key() != Qt::Key_Control) {
                keys << event->key();
            }
        }
    } page;
    auto* control = new IntSliderControl(kKey, QStringLiteral("Amount"), QString(), 0, 100, 0);
    auto* layout = new QVBoxLayout(&page);
    // The layout gives the control to the page as its child, so the page deletes it at the end of
    // the test.
    layout->addWidget(control);
    SliderEditBox* edit = EditOf(*control);
    edit->setText(QStringLiteral("5"));
    // A key that the edit box and the control leave unaccepted travels up through the parents,
    // which is how the page gets to see it.
    QTest::keyClick(edit, Qt::Key_Z);
    QTest::keyClick(edit, Qt::Key_Space);
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    EXPECT_EQ(page.keys, (QList<int>{Qt::Key_Z, Qt::Key_Space, Qt::Key_Y}));
}

TEST(SliderControl, DoubleClickRestoresTheDefault) {
    App();
    constexpr int kRegistered = ParameterKey("Tsl2");
    // Registers 25 as the default for this key; the double click on the slider takes its value
    // from there.
    ParameterRegistry::Instance().Register(kRegistered, QMetaType::Int, 25, QStringLiteral("Test"),
                                           0, true);
    IntSliderControl control(kRegistered, QStringLiteral("Amount"), QString(), 0, 100, 0);
    control.SetValueWithKey(kRegistered, 80);
    EmissionLog log(&control);
    QTest::mouseDClick(SliderOf(control), Qt::LeftButton);
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("V %1=25").arg(kRegistered), "U"}));
    EXPECT_EQ(SliderOf(control)->value(), 25);
    EXPECT_EQ(EditOf(control)->text(), QStringLiteral("25"));

    // A key-0 slider restores its fallback through the slider, without an undo step, and says
    // nothing when it already stands there.
    DoubleSliderControl owned(0, QStringLiteral("Size"), QString(), 1.0, 2.0, 0.8, 1.5, 0.1, 0);
    owned.SetDefaultValue(1.5);
    // Moves off the default of 1.5 before the log starts, so that the first double click has
    // something to restore.
    owned.SetDisplayValue(1.0);
    EmissionLog ownedLog(&owned);
    QTest::mouseDClick(SliderOf(owned), Qt::LeftButton);
    EXPECT_EQ(ownedLog.entries, QStringList{QStringLiteral("V 0=1.5")});
    ownedLog.entries.clear();
    QTest::mouseDClick(SliderOf(owned), Qt::LeftButton);
    EXPECT_TRUE(ownedLog.entries.isEmpty());
}

}  // namespace

namespace {

// A run of sliders sharing a label column lines up its sliders and label texts whatever the
// length of each label, the widest included.
TEST(SliderControl, ALabelColumnLinesUpItsSlidersWithTheWidestLabelToo) {
    const QStringList labels{QStringLiteral("Master"), QStringLiteral("Shadows"),
                             QStringLiteral("Highlights"), QStringLiteral("Push Processing")};
    // Measures all the labels at once, since every row has to be given the same width for the
    // columns to line up.
    const int column = FontTextWidthForControls(labels);
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    std::vector<IntSliderControl*> rows;
    for (const QString& label : labels) {
        rows.push_back(new IntSliderControl(kKey, label, QString(), 0, 100, column));
        layout->addWidget(rows.back());
    }
    panel.resize(320, 200);
    panel.show();
    // Applies the layout at once, so that the positions read below are the final ones without
    // running the event loop.
    layout->activate();
    QLabel* first = rows.front()->findChild<QLabel*>();
    // The slider and the label sit inside their own row, so their positions are translated to the
    // panel before rows are compared.
    const int sliderLeft = SliderOf(*rows.front())->mapTo(&panel, QPoint()).x();
    const int textRight = first->mapTo(&panel, first->contentsRect().topRight()).x();
    // The first label, Master, is a short one, so its text area reaches this width only if the
    // column width is applied to it.
    EXPECT_GE(first->contentsRect().width(), column);
    for (IntSliderControl* row : rows) {
        // Adds the row's label to any failure message, as the checks are the same for each row.
        SCOPED_TRACE(row->Spec().label.toStdString());
        QLabel* label = row->findChild<QLabel*>();
        EXPECT_EQ(SliderOf(*row)->mapTo(&panel, QPoint()).x(), sliderLeft);
        EXPECT_EQ(label->mapTo(&panel, label->contentsRect().topRight()).x(), textRight);
    }
}

}  // namespace
