// How a group's reference follows its members: hover preview and its restore, a choice with its
// undo step, member changes turning the reference custom, undo, and the check after a setting
// was loaded.

#include <QAction>
#include <QCheckBox>
#include <QMenu>

#include "SectionTestSupport.h"

namespace {

class FocusState : public testing::Test {
protected:
    QString Factory(const char* name) const {
        return section.FactoryFolder() + "/" + name + ".f1s";
    }
    ParameterSet Values(const char* name) const {
        return FocusSection::PresetValues(Factory(name));
    }

    FocusSection section;
};

TEST_F(FocusState, HoveringPreviewsAndClosingTakesItBack) {
    section.Load("Factory: -8-Off", Values("-8-Off"));
    section.Current().insert(Key::SEmo, true);  // changed elsewhere before the menu opened
    const ParameterSet before = section.FocusValues();
    PresetComboBox& combo = *section.group->comboBox();
    QMenu& menu = *section.group->presetMenu();

    combo.showPopup();
    for (const char* name : {"Dreamy Glow", "Fine Detail", "Pinhole"}) {
        section.Entry(name)->hover();
    }
    EXPECT_EQ(section.FocusValues(), Values("Pinhole"));
    // The hovered preset stays current until the menu closes.
    EXPECT_EQ(section.group->currentReference().ToString(), "Factory: Pinhole");
    EXPECT_EQ(section.ComboText(), "*Off");
    EXPECT_TRUE(section.references.isEmpty());
    EXPECT_EQ(section.undoSteps, 0);

    // An entry without data (a category's own entry, the modified entry) applies nothing.
    const int pushed = section.memberValues;
    section.group->HoverThisSetting(QString());
    EXPECT_EQ(section.memberValues, pushed);

    section.Current().insert(Key::SEmo, false);  // the previews marked nothing we keep
    menu.hide();
    EXPECT_EQ(section.FocusValues(), before);
    EXPECT_EQ(section.group->currentReference().ToString(), "Factory: -8-Off");
    EXPECT_EQ(section.references, QStringList{"Factory: -8-Off"});
    EXPECT_TRUE(section.Current().value(Key::SEmo).toBool());
    EXPECT_TRUE(section.trees->Context().GetFilter()->IsModified(-1));
    EXPECT_EQ(section.host.titleRefreshes, 1);
    EXPECT_EQ(section.undoSteps, 0);
}

TEST_F(FocusState, ChoosingAppliesThePresetWithOneUndoStep) {
    section.Load("Factory: -8-Off", Values("-8-Off"));
    section.group->comboBox()->showPopup();
    section.Entry("Pinhole")->hover();
    QAction* chosen = section.Entry("Fine Detail");
    // Qt hides the menu before it triggers the chosen entry.
    section.group->presetMenu()->hide();
    chosen->trigger();
    EXPECT_EQ(section.FocusValues(), Values("Fine Detail"));
    EXPECT_EQ(section.references, (QStringList{"Factory: -8-Off", "Factory: Fine Detail"}));
    EXPECT_EQ(section.undoSteps, 1);
    EXPECT_EQ(section.ComboText(), "Fine Detail");
    ParameterSet snapshot = section.group->snapshotParameters();
    snapshot.remove(Key::SEmo);
    EXPECT_EQ(snapshot, Values("Fine Detail"));
    EXPECT_EQ(section.group->savedReference().ToString(), "Factory: Fine Detail");
}

TEST_F(FocusState, AMemberChangeTurnsTheReferenceCustomOnceAndUndoBringsItBack) {
    const ParameterSet fine = Values("Fine Detail");
    section.Load("Factory: Fine Detail", fine);
    section.amount->OnSliderValueChanged(section.amount->PositionOfValue(120.0));
    section.amount->OnSliderValueChanged(section.amount->PositionOfValue(140.0));
    EXPECT_EQ(section.references, QStringList{"Custom_Factory: Fine Detail"});
    EXPECT_EQ(section.ComboText(), "Fine Detail*");
    EXPECT_EQ(section.group->currentReference().previousKind(), 3);  // a factory one keeps its own

    // The undo step pushes the old reference, then the values; the check box reports its pushed
    // state back, which re-emits the reference but leaves it the factory preset.
    section.brightnessOnly->findChild<QCheckBox*>()->click();
    ASSERT_NE(section.Current().value(Key::CFsl), fine.value(Key::CFsl));
    section.references.clear();
    section.Undo("Factory: Fine Detail", fine);
    EXPECT_EQ(section.group->currentReference().kind(), 0);
    EXPECT_EQ(section.ComboText(), "Fine Detail");
    EXPECT_EQ(section.references, QStringList{"Factory: Fine Detail"});
    EXPECT_EQ(section.FocusValues(), fine);
}

TEST_F(FocusState, AUserPresetTurnsCustomWithTheWayBack) {
    WriteFocusPreset(section.UserFolder() + "/Warm__A.f1s", "A", "Warm", {{Key::CFbo, 10}});
    section.Load("User: Warm__A", {{Key::CFbo, 10}});
    section.opacity->OnSliderValueChanged(30);
    EXPECT_EQ(section.references, QStringList{"Custom: Warm__A"});
    EXPECT_EQ(section.group->currentReference().previousKind(), 1);
    EXPECT_EQ(section.group->currentReference().previousShownName(), "A");
    EXPECT_EQ(section.ComboText(), "A*");
    section.group->MakeModeNotCustom();
    EXPECT_EQ(section.group->currentReference().ToString(), "User: Warm__A");
    EXPECT_EQ(section.ComboText(), "A");
}

TEST_F(FocusState, ALoadedSettingIsCheckedAgainstItsPresetWhenShown) {
    const ParameterSet fine = Values("Fine Detail");
    struct Case {
        const char* reference;
        bool shown;
        const char* combo;
        int kind;
    };
    const Case cases[] = {
        {"Factory: -8-Off", true, "Custom", 3},  // the neutral preset: plain Custom
        {"Factory: -8-Off", false, "*Off", 0},   // a section not shown is left alone
        {"Factory: Pinhole", true, "Pinhole*", 3},
        {"Factory: Fine Detail", true, "Fine Detail", 0},  // the values match
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        section.group->setVisible(c.shown);
        section.Load(c.reference, fine);
        EXPECT_EQ(section.ComboText(), c.combo);
        EXPECT_EQ(section.group->currentReference().kind(), c.kind);
        if (c.kind == 3) {
            EXPECT_EQ(section.group->currentReference().previousKind(), 0);
        }
        // Nothing is reported: the setting keeps its text and stays unmodified.
        EXPECT_EQ(section.Current().value(Key::PRfo).toString(), c.reference);
        EXPECT_FALSE(section.Current().value(Key::SEmo).toBool());
        EXPECT_TRUE(section.references.isEmpty());
    }
    section.group->hide();

    // Not during undo or redo.
    section.group->show();
    section.host.undoOrRedo = true;
    section.Load("Factory: Pinhole", fine);
    EXPECT_EQ(section.ComboText(), "Pinhole");
    section.host.undoOrRedo = false;
    section.group->hide();
}

}  // namespace
