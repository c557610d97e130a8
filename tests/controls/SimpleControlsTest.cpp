// Check box, radio group and list box against the control contract: a push shows a value and
// emits nothing (the check box reports a real change of state), a user change emits the value and
// a completed one an undo step.
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "controls/CheckboxControl.h"
#include "controls/ListBoxControl.h"
#include "controls/RadioGroupControl.h"
#include "model/ParameterKeys.h"
#include "support/ControlsTestSupport.h"

namespace {

constexpr int kKey = ParameterKey("Tst1");

// The push to true is logged as a value without an undo step, because the box really changed. The
// click then turns it off and adds "U". A push of the state it already has, or with another key,
// logs nothing.
TEST(CheckboxControl, PushReportsOnlyARealChangeAndClickAddsTheUndoStep) {
    App();
    CheckboxControl control(kKey, QStringLiteral("Grain"), QStringLiteral("tip"));
    EmissionLog log(&control);
    EXPECT_EQ(control.Keys(), QVector<int>{kKey});

    control.SetValueWithKey(kKey, false);  // already unchecked
    EXPECT_TRUE(log.entries.isEmpty());
    control.SetValueWithKey(kKey + 1, true);  // not its key
    EXPECT_TRUE(log.entries.isEmpty());
    control.SetValueWithKey(kKey, true);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("V %1=true").arg(kKey)});

    log.entries.clear();
    control.findChild<QCheckBox*>()->click();
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("V %1=false").arg(kKey), "U"}));
}

// The grid of 2 by 1 has room for two buttons, so the third AddChoice adds none, and a push of its
// value later finds no choice and leaves Color checked.
TEST(RadioGroupControl, FillsTheGridAndReportsOnlyAChangedChoice) {
    App();
    RadioGroupControl control(Key::FiMO, QStringLiteral("Film Type"),
                              QStringLiteral("Color or Black & White Film"), 2, 1);
    control.AddChoice(Code::m7cf, QStringLiteral("Color"), QString());
    control.AddChoice(Code::m7bw, QStringLiteral("Black && White"), QString());
    control.AddChoice(ParameterKey("none"), QStringLiteral("Third"), QString());
    const QList<QRadioButton*> buttons = control.findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EmissionLog log(&control);

    control.SetValueWithKey(Key::FiMO, Code::m7cf);
    control.SetValueWithKey(Key::FiMO, ParameterKey("none"));  // no such choice
    EXPECT_TRUE(log.entries.isEmpty());
    // Finds the buttons by their text, so the test does not depend on the order in which
    // findChildren returns them.
    QRadioButton* color = buttons[0]->text() == "Color" ? buttons[0] : buttons[1];
    QRadioButton* mono = color == buttons[0] ? buttons[1] : buttons[0];
    EXPECT_TRUE(color->isChecked());

    // A click on the checked button changes no choice, so it gives neither a value nor an undo
    // step.
    color->click();  // already checked
    EXPECT_TRUE(log.entries.isEmpty());
    mono->click();
    EXPECT_EQ(log.entries,
              (QStringList{QStringLiteral("V %1=%2").arg(Key::FiMO).arg(Code::m7bw), "U"}));
    EXPECT_TRUE(mono->isChecked());
    EXPECT_FALSE(color->isChecked());
}

TEST(ListBoxControl, PushedValuesPickTheirItemAndEmitNothing) {
    App();
    ListBoxControl control(Key::CGff, QStringLiteral("Film Format:"), QStringLiteral("tip"));
    control.AddItem(Code::fiF1, QStringLiteral("35 mm"));
    control.AddItem(Code::fiF2, QStringLiteral("Medium"));
    control.AddItem(Code::fiF3, QStringLiteral("Large"));
    auto* combo = control.findChild<QComboBox*>();
    EmissionLog log(&control);

    struct Case {
        QVariant pushed;
        int index;
    };
    // An item's code selects that item. The plain number 2 lands on index 1 and 0 on no item,
    // which fits a position counted from 1; the unknown code falls back to the first item.
    // Neighbouring rows expect different indexes, so each push has to move the selection.
    for (const Case& c : {Case{Code::fiF3, 2}, Case{2, 1}, Case{ParameterKey("zzzz"), 0},
                          Case{Code::fiF2, 1}, Case{0, -1}}) {
        control.SetValueWithKey(Key::CGff, c.pushed);
        EXPECT_EQ(combo->currentIndex(), c.index) << c.pushed.toInt();
    }
    EXPECT_TRUE(log.entries.isEmpty());
}

TEST(ListBoxControl, UserChoiceReportsTheItemAndChoosingTheCurrentOneOnlyTheUndoStep) {
    App();
    ListBoxControl control(Key::CGcs, QStringLiteral("Color System:"), QStringLiteral("tip"));
    control.AddItem(Code::CGad, QStringLiteral("Additive"));
    control.AddItem(Code::CGsu, QStringLiteral("Subtractive"));
    auto* combo = control.findChild<QComboBox*>();
    // Done before the log is attached, so this first selection is not recorded.
    combo->setCurrentIndex(0);
    EmissionLog log(&control);

    // What the pop-up does for a click on an item: current index, then activated.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(log.entries,
              (QStringList{QStringLiteral("V %1=%2").arg(Key::CGcs).arg(Code::CGsu), "U"}));
    log.entries.clear();
    // The index does not change here, so the combo box signals no change and only activated
    // arrives. That is why the undo step comes without a value.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(log.entries, QStringList{"U"});
}

}  // namespace
