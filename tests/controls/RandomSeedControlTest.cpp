// The seed control: the button draws 1..9998 with one undo step; typed seeds count on focus loss
// and only when they differ from the current setting's.
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "controls/RandomSeedControl.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "support/ControlsTestSupport.h"

namespace {

// Sends the focus event straight to the box, so the test needs no visible window and no real
// keyboard focus.
void TypeAndLeave(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

TEST(RandomSeedControl, ButtonDrawsSeedsInRangeEachWithOneUndoStep) {
    App();
    // The seeds' range comes from the filter's parameter table.
    FakeHostAdapter host;
    FilterContext context(&host);
    RandomSeedControl control(Key::RndS);
    EmissionLog log(&control);
    auto* button = control.findChild<QPushButton*>();
    auto* edit = control.findChild<QLineEdit*>();
    // Three generator states with 200 draws each check the range over 600 clicks.
    for (const std::int32_t state : {1, 2147483646, 123456789}) {
        control.SetGeneratorState(state);
        for (int i = 0; i < 200; ++i) {
            log.entries.clear();
            button->click();
            // Stops the test here if an entry is missing, since the next lines index both. The log
            // was cleared before the click, so 2 means one value and one undo step for this click.
            ASSERT_EQ(log.entries.size(), 2);
            const int seed = log.entries[0].section('=', 1).toInt();
            EXPECT_GE(seed, 1);
            EXPECT_LE(seed, 9998);
            EXPECT_EQ(log.entries[1], QStringLiteral("U"));
            EXPECT_EQ(edit->text(), QString::number(seed));
        }
    }
}

TEST(RandomSeedControl, TypedSeedCountsOnFocusLossWhenItDiffersFromTheSetting) {
    App();
    FakeHostAdapter host;
    FilterContext context(&host);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    // Sets the current setting that typed seeds are compared with, before the control is built.
    GeneralFilter::Instance()->CurrentParameters().insert(Key::RndS, 1234);

    RandomSeedControl control(Key::RndS);
    control.SetValueWithKey(Key::RndS, 1234);
    control.SetValueWithKey(Key::FiMO, 77);  // not its key
    auto* edit = control.findChild<QLineEdit*>();
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));
    EmissionLog log(&control);

    struct Case {
        const char* typed;
        const char* shown;
        bool emits;
    };
    // The order matters. An empty box and 0 fall back to 1234, and 1234 equals the setting, so
    // none of the three emits. 42 comes last because it replaces the seed to fall back to.
    for (const Case& c : {Case{"", "1234", false}, Case{"0", "1234", false},
                          Case{"1234", "1234", false}, Case{"42", "42", true}}) {
        log.entries.clear();
        // Changing the text alone must report nothing; the same text is then set again and
        // committed by the focus loss.
        edit->setText(QString::fromLatin1(c.typed));
        EXPECT_TRUE(log.entries.isEmpty()) << "before focus loss: " << c.typed;
        TypeAndLeave(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.typed;
        const QStringList expected =
            c.emits ? QStringList{QStringLiteral("V %1=42").arg(Key::RndS), "U"} : QStringList{};
        EXPECT_EQ(log.entries, expected) << c.typed;
    }
    // The seed the box fell back to is the last one taken.
    TypeAndLeave(edit, QString());
    EXPECT_EQ(edit->text(), QStringLiteral("42"));
}

}  // namespace
