// Roll-up sections: remembered state, usage records and the dimmed title.

#include <gtest/gtest.h>

#include <QFrame>
#include <QSignalSpy>
#include <QToolButton>

#include "controls/VLRollUpControl.h"
#include "support/ControlsTestSupport.h"
#include "system/UsageValues.h"

namespace {

class RollUpTest : public testing::Test {
protected:
    void SetUp() override { App(); }
};

// The state is stored under the title plus " RollUp state". Building a section stores its starting
// state, a click stores the new one, and the next section with the same title starts from that,
// whatever its constructor arguments ask for.
TEST_F(RollUpTest, CollapsedSectionStaysCollapsedAfterARestart) {
    {
        VLRollUpControl section(QStringLiteral("Grain"), QStringLiteral("Grain"), 17, true, nullptr,
                                true, true);
        // The section is never shown, so isVisible would be false in any case; isHidden tells
        // whether the frame itself was hidden.
        EXPECT_FALSE(section.ContentFrame()->isHidden());
        EXPECT_EQ(UiStateValues().value(QStringLiteral("Grain RollUp state")),
                  QStringLiteral("On"));
        section.TitleButton()->click();
        EXPECT_TRUE(section.ContentFrame()->isHidden());
        EXPECT_FALSE(section.CollapsedLine()->isHidden());
    }
    VLRollUpControl again(QStringLiteral("Grain"), QStringLiteral("Grain"), 17, true, nullptr, true,
                          true);
    EXPECT_TRUE(again.ContentFrame()->isHidden());
    EXPECT_EQ(UiStateValues().value(QStringLiteral("Grain RollUp state")), QStringLiteral("Off"));
    again.SetDefaultExpanded(true);  // a stored state wins
    EXPECT_TRUE(again.ContentFrame()->isHidden());

    // Another title (another UI language) has its own state.
    VLRollUpControl translated(QStringLiteral("Korn"), QStringLiteral("Grain"), 17, true, nullptr,
                               true, true);
    EXPECT_FALSE(translated.ContentFrame()->isHidden());
}

// No other test here uses this title. The counters are looked up by title too, so an earlier
// toggle under the same name would make them start above 0.
TEST_F(RollUpTest, TogglingTwiceCountsOnceEachWay) {
    VLRollUpControl section(QStringLiteral("Vignette"), QStringLiteral("Vignette"), 17, true,
                            nullptr, false, false);
    EXPECT_TRUE(section.ContentFrame()->isHidden());
    QSignalSpy toggled(&section, &VLRollUpControl::VisibilityToggled);
    // The arrow and a direct call take the same path: the first opens the section and reports
    // true, the second closes it and reports false.
    section.ArrowButton()->click();
    section.ShowHideChildren();
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_TRUE(toggled[0][0].toBool());
    EXPECT_FALSE(toggled[1][0].toBool());
    EXPECT_EQ(UsageCounters().value(QStringLiteral("Vignette RollUp shown")), 1);
    EXPECT_EQ(UsageCounters().value(QStringLiteral("Vignette RollUp hidden")), 1);
}

TEST_F(RollUpTest, NonCollapsibleSectionIgnoresClicks) {
    VLRollUpControl section(QStringLiteral("Navigator"), QStringLiteral("Navigator"), 17, false,
                            nullptr, true, false, QStringLiteral("RollUpFrameStyleDarker"));
    // There is no arrow at all in this mode, so callers must check the pointer. The title button
    // still exists, but a click on it emits nothing.
    EXPECT_EQ(section.ArrowButton(), nullptr);
    EXPECT_FALSE(section.ContentFrame()->isHidden());
    EXPECT_TRUE(section.CollapsedLine()->isHidden());
    QSignalSpy toggled(&section, &VLRollUpControl::VisibilityToggled);
    section.TitleButton()->click();
    EXPECT_EQ(toggled.count(), 0);
    // The last constructor argument becomes the frame's object name, and the widget inside it gets
    // the same name with "Widget" added.
    EXPECT_EQ(section.ContentFrame()->objectName(), QStringLiteral("RollUpFrameStyleDarker"));
    EXPECT_NE(
        section.ContentFrame()->findChild<QWidget*>(QStringLiteral("RollUpFrameStyleDarkerWidget")),
        nullptr);
}

// Dimming a second time must not take the grey style for the normal one, or the restore would
// bring grey back.
TEST_F(RollUpTest, DimmingTwiceThenRestoringGivesTheNormalTitle) {
    VLRollUpControl section(QStringLiteral("Grain"), QStringLiteral("Grain"), 17, true, nullptr,
                            true, true);
    const QString normal = section.TitleButton()->styleSheet();
    section.SetTitleStyle(true);
    const QString grey = section.TitleButton()->styleSheet();
    // The title size of 17 pixels shows as 12.75 points, since 17 x 0.75 = 12.75.
    EXPECT_TRUE(grey.startsWith(QStringLiteral("QToolButton { font-size:12.75pt;  color: gray;")))
        << grey.toStdString();
    section.SetTitleStyle(true);
    section.SetTitleStyle(false);
    EXPECT_EQ(section.TitleButton()->styleSheet(), normal);
}

}  // namespace
