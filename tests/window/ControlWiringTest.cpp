// Controls on the window's pages: what they report reaches the current set, pushed values reach
// them, and several controls of one key follow each other.
#include <QCheckBox>

#include "WindowTestSupport.h"
#include "controls/CheckboxControl.h"
#include "model/ParameterKeys.h"
#include "window/ControlLayoutWidget.h"

namespace {

// Checks the wiring between a checkbox control, a window page and the current parameter set in
// both directions: a click must reach the set, and a value pushed by the window must reach the
// box. The fixture creates controls of one shared key and registers them with a flag that decides
// whether earlier controls of that key stay. The tests click the inner check box, so a change
// takes the same way as the user's.
QCheckBox* Box(CheckboxControl* control) {
    return control->findChild<QCheckBox*>();
}

class ControlWiringTest : public WindowTest {
protected:
    CheckboxControl* AddCheckBox(QWidget* page, bool uniqueKeys) {
        auto* control = new CheckboxControl(Key::CFpb, QStringLiteral("Preserve"), QString());
        AddControlToPage(window_.get(), control, page, uniqueKeys);
        return control;
    }
};

TEST_F(ControlWiringTest, AControlOnAPageEditsTheSetAndShowsPushedValues) {
    FilterWindow* window = MakeWindow();
    QWidget* page = CreateTabPage(window, QStringLiteral("Color"), QStringLiteral("Color"), true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("rightScrollWidget"));
    CheckboxControl* control = AddCheckBox(page, true);
    EXPECT_EQ(control->maximumWidth(), window->LabelWidth());

    Current().insert(Key::CFpb, false);
    Box(control)->click();  // the user's change
    EXPECT_TRUE(Current().value(Key::CFpb).toBool());
    EXPECT_TRUE(Current().value(Key::SEmo).toBool());

    // The click left the box checked, so with the set back at false only the push below can clear
    // it.
    Current().insert(Key::CFpb, false);
    window->CopyCurrentParametersToControls();
    EXPECT_FALSE(Box(control)->isChecked());
    EXPECT_FALSE(Current().value(Key::CFpb).toBool());
}

TEST_F(ControlWiringTest, TwoControlsOfOneKeyFollowEachOtherUnlessTheSecondReplacesTheFirst) {
    FilterWindow* window = MakeWindow();
    QWidget* page = CreateTabPage(window, QStringLiteral("Color"), QStringLiteral("Color"), true);
    CheckboxControl* first = AddCheckBox(page, false);
    CheckboxControl* second = AddCheckBox(page, false);
    ASSERT_EQ(window->parameterControls.values(Key::CFpb),
              (QList<ParameterControl*>{second, first}));  // the most recent first
    Current().insert(Key::CFpb, false);
    Box(first)->click();
    EXPECT_TRUE(Box(second)->isChecked());

    // With the unique flag set, adding the third control drops both earlier registrations of the
    // key.
    CheckboxControl* third = AddCheckBox(page, true);
    EXPECT_EQ(window->parameterControls.values(Key::CFpb), (QList<ParameterControl*>{third}));
}

}  // namespace
