// The preset menu over the real factory focus presets and user presets of our own, the combo
// box's text and the manage menu; the combo box's keys and clicks.

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>

#include "SectionTestSupport.h"
#include "presets/PresetPrompts.h"
#include "sectionpresets/DisclosureLayout.h"
#include "system/Preferences.h"

namespace {

// Preset files are written to a user folder, the group builds its menu from them and the factory
// presets, and the tests read that menu back as plain lists of texts. Setting a reference then
// drives the combo box text, the ticked entry and the enabled manage actions, which are checked
// together. Further tests cover the widget's composition and its stored fold state. The keyboard
// and click tests extend the menu fixture, sending key events straight to the combo box and
// replacing its clock, which has to be restored afterwards.
const QStringList kFactoryFocus{
    "*Off",           "Dreamy Glow",       "Fine Detail", "Lens Falloff",  "Light Sharpen",
    "Local Contrast", "Medium Sharpen",    "Pinhole",     "Scanned Print", "Soft Focus",
    "Strong Sharpen", "Strong Soft Focus", "Toy Lens",    "Vintage Lens"};

class FocusMenu : public testing::Test {
protected:
    void SetUp() override {
        // Files Cool, R&D__Salt & Pepper, Warm__A, Warm__B and one of another section.
        const ParameterSet values{{Key::CFbo, 10}};
        // Without a category the base name has no double underscore, and the preset is listed
        // directly instead of in a submenu.
        WriteFocusPreset(section.UserFolder() + "/Cool.f1s", "Cool", QString(), values);
        // B is written before A, so the expected order A, B cannot come from the order of writing.
        WriteFocusPreset(section.UserFolder() + "/Warm__B.f1s", "B", "Warm", values);
        WriteFocusPreset(section.UserFolder() + "/Warm__A.f1s", "A", "Warm", values);
        WriteFocusPreset(section.UserFolder() + "/R&D__Salt & Pepper.f1s", "Salt & Pepper", "R&D",
                         values);
        // The last argument marks the file as belonging to Grain. It lies in the same folder, and
        // the exact lists below fail if it gets into the focus menu.
        WriteFocusPreset(section.UserFolder() + "/Grainy.f1s", "Grainy", QString(), values,
                         "Grain");
        // The section was constructed before these files existed, so the menu is built again to
        // take them in.
        section.group->BuildPresetMenu();
    }

    // Folds text, order and state into one list, for example "Delete-" for a disabled Delete, so a
    // single comparison covers the whole manage menu.
    QStringList Enabled() const {
        QStringList texts;
        for (QAction* action : section.group->manageMenu()->actions()) {
            texts.append(action->text() + (action->isEnabled() ? "+" : "-"));
        }
        return texts;
    }
    // Collects every ticked entry rather than stopping at the first, so two ticks at once make the
    // comparison fail.
    QStringList Checked() const {
        QStringList texts;
        for (QAction* action : section.Entries()) {
            if (action->isChecked()) {
                texts.append(action->text());
            }
        }
        return texts;
    }

    FocusSection section;
};

TEST_F(FocusMenu, ListsFactoryThenUserPresetsByCategory) {
    section.Load("Factory: -8-Off", {});
    QStringList expected = kFactoryFocus;
    // Square brackets stand for the heading and angle brackets for a submenu. The ampersand is
    // doubled because Qt takes a single one in menu text as a shortcut marker.
    expected << "[User Settings]"
             << "Cool"
             << "<R&&D>"
             << "<Warm>";
    EXPECT_EQ(section.TopLevel(), expected);
    // The same menu with its submenus flattened: Salt & Pepper comes from R&D, then A and B from
    // Warm. Heading and submenu titles are not entries.
    QStringList all = kFactoryFocus;
    all << "Cool"
        << "Salt && Pepper"
        << "A"
        << "B";
    QStringList texts;
    for (QAction* action : section.Entries()) {
        texts.append(action->text());
    }
    EXPECT_EQ(texts, all);
    // An entry carries its reference as data, built on the file's base name, so the shown text
    // *Off still leads to -8-Off.
    EXPECT_EQ(section.Entry("*Off")->data().toString(), "Factory: -8-Off");
    EXPECT_EQ(section.Entry("A")->data().toString(), "User: Warm__A");
    EXPECT_EQ(section.Entry("Dreamy Glow")->toolTip(),
              "Wide, soft diffusion that makes the highlights bloom.");
    // Categories come back with a single ampersand, unlike the submenu titles.
    EXPECT_EQ(section.group->UserCategories(), (QStringList{"R&D", "Warm"}));
    EXPECT_EQ(Checked(), QStringList{"*Off"});
    EXPECT_EQ(section.ComboText(), "*Off");
    EXPECT_EQ(Enabled(), (QStringList{"Save As Preset+", "Delete-", "Rename-"}));
}

TEST_F(FocusMenu, ShowsTheReferenceInEachState) {
    struct Case {
        const char* reference;
        const char* combo;
        QStringList checked;
        const char* first;  // the menu's first entry
        bool userActions;
    };
    // A changed preset adds an entry at the top and ticks that one, not the original. "Custom:
    // Warm__A" thus shows A* in the combo box and "A (*modified)" in the menu, with the category
    // dropped from both. Delete and Rename follow the kind of reference: on for User, even with
    // its file gone, and off for the others.
    const Case cases[] = {
        {"Factory: Fine Detail", "Fine Detail", {"Fine Detail"}, "*Off", false},
        {"Custom_Factory: Fine Detail",
         "Fine Detail*",
         {"Fine Detail (*modified)"},
         "Fine Detail (*modified)",
         false},
        // A user preset whose file is gone: changed, and Delete still offered.
        {"User: R-2-D__Salt & Pepper",
         "Custom",
         {"Custom (*modified)"},
         "Custom (*modified)",
         true},
        {"User: R&D__Salt & Pepper", "Salt & Pepper", {"Salt && Pepper"}, "*Off", true},
        {"Custom: Warm__A", "A*", {"A (*modified)"}, "A (*modified)", false},
        {"Custom: Custom", "Custom", {"Custom (*modified)"}, "Custom (*modified)", false},
    };
    for (const Case& c : cases) {
        // Adds the reference to any failure message, since all cases share the same checks.
        SCOPED_TRACE(c.reference);
        section.group->SetValueWithKey(Key::PRfo, QString(c.reference));
        EXPECT_EQ(section.ComboText(), c.combo);
        EXPECT_EQ(section.TopLevel().value(0), c.first);
        EXPECT_EQ(Checked(), c.checked);
        EXPECT_EQ(Enabled(), (QStringList{"Save As Preset+", c.userActions ? "Delete+" : "Delete-",
                                          c.userActions ? "Rename+" : "Rename-"}));
    }
}

TEST(SectionMenu, WithoutFactoryPresetsHasNoUserHeading) {
    FocusSection section(false);
    WriteFocusPreset(section.UserFolder() + "/Cool.f1s", "Cool", QString(), {});
    section.group->SetValueWithKey(Key::PRfo, QStringLiteral("User: Cool"));
    EXPECT_EQ(section.TopLevel(), QStringList{"Cool"});
    // The group created the section's folders.
    EXPECT_TRUE(QFileInfo(section.FactoryFolder()).isDir());
}

TEST(SectionWidget, IsComposedAsTheWindowExpects) {
    FocusSection section;
    PresetGroupbox& group = *section.group;
    EXPECT_EQ(group.objectName(), "presetGroupBox");
    EXPECT_EQ(group.manageButton()->objectName(), "managePresetButton");
    EXPECT_EQ(group.manageButton()->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(group.titleBox(), nullptr);
    // The combo box holds a single item, the text it shows; the choices are in the menu.
    EXPECT_EQ(group.comboBox()->count(), 1);
    EXPECT_EQ(group.comboBox()->toolTip(), "Select the preset for the focus tab");
    EXPECT_EQ(group.focusProxy(), group.comboBox());
    EXPECT_NE(group.findChild<QToolButton*>("DisclosureButton"), nullptr);

    PresetGroupbox titled(Key::PRto, kDisclosureId, &section.host, "Tone", "tip", "Tone");
    ASSERT_NE(titled.titleBox(), nullptr);
    EXPECT_EQ(titled.titleBox()->title(), "Tone");
    EXPECT_TRUE(titled.titleBox()->isAncestorOf(titled.comboBox()));
}

TEST(SectionWidget, FoldsMembersAndSharesTheStoredState) {
    FocusSection section;
    // Asks the preferences anew at each call, so it sees what a click has stored in the meantime.
    const auto stored = [] {
        return Preferences().PresetGroupboxOpen(FilterShortName(), kDisclosureId);
    };
    // Has to come before the group is constructed, because a group takes its initial fold state
    // from the stored one.
    Preferences().SetPresetGroupboxOpen(FilterShortName(), kDisclosureId, false);
    PresetGroupbox group(Key::PRgr, kDisclosureId, &section.host, QString(), "tip", "Grain");
    // Both controls are declared after the group and so are destroyed before it. A Qt parent
    // deletes its remaining children, which must not happen to objects on the stack.
    CheckboxControl folded(Key::CGgc, "folded", QString());
    CheckboxControl always(Key::CGcs, "always", QString());
    group.AddParameterControl(&folded, false, true);
    // The second argument is what differs from the folded control: true keeps a member visible
    // while the group is closed.
    group.AddParameterControl(&always, true, true);
    // A child widget reports itself invisible until its parent is shown, so the checks below would
    // mean nothing without this.
    group.show();
    EXPECT_FALSE(folded.isVisible());
    EXPECT_TRUE(always.isVisible());
    QSignalSpy clicks(&group, &PresetGroupbox::disclosureClicked);
    group.disclosureLayout()->disclosureButton->click();
    EXPECT_TRUE(folded.isVisible());
    EXPECT_EQ(clicks.value(0).value(0).toBool(), true);
    EXPECT_TRUE(stored());
    // Reads the setting by its literal key, so a change in how the key is composed fails here even
    // while stored() still agrees with itself.
    EXPECT_EQ(QSettings().value("FilterDialog/Emulsor/Preset Groupbox (1347576947)").toBool(),
              true);
    // The next group of the same id starts open.
    PresetGroupbox next(Key::PRvi, kDisclosureId, &section.host, QString(), "tip", "Vignette");
    EXPECT_TRUE(next.disclosureLayout()->IsOpen());
    group.disclosureLayout()->disclosureButton->click();
    EXPECT_FALSE(folded.isVisible());
    EXPECT_TRUE(always.isVisible());
    EXPECT_FALSE(stored());
    group.hide();
}

// Keys and clicks ------------------------------------------------------------------------------

qint64 g_now = 0;
// Time stands still unless a test changes g_now, so the result does not depend on how fast the
// test runs.
qint64 FakeClock() {
    return g_now;
}

class ComboKeys : public FocusMenu {
protected:
    // The clock is set on the class, not on one combo box, and would carry over into later tests.
    // Resetting it here also covers a test that ends early on a failed assertion.
    void TearDown() override { PresetComboBox::SetClockForTesting(nullptr); }
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack,
    // and the effect is complete on return.
    void Press(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(section.group->comboBox(), &event);
    }
};

TEST_F(ComboKeys, DownAndUpStepThroughTheMenuAndStopAtTheEnds) {
    section.Load("Factory: Vintage Lens", {});
    Press(Qt::Key_Down);  // the first user preset follows the last factory one
    EXPECT_EQ(section.references.value(0), "User: Cool");
    Press(Qt::Key_Down);  // into the first submenu
    Press(Qt::Key_Down);  // on into the next one
    // Index 1 was Salt & Pepper, the only entry of the R&D submenu, so the third step already
    // lands in Warm.
    EXPECT_EQ(section.references.value(2), "User: Warm__A");
    Press(Qt::Key_Down);
    EXPECT_EQ(section.ComboText(), "B");
    // Four references by now: Cool, Salt & Pepper, A and B. Later key presses must leave this
    // count alone.
    const qsizetype atEnd = section.references.size();
    Press(Qt::Key_Down);  // the last entry: nothing
    EXPECT_EQ(section.references.size(), atEnd);
    EXPECT_EQ(section.undoSteps, 4);  // each step is a permanent choice
    EXPECT_FALSE(section.group->presetMenu()->isVisible());

    // Setting the reference from outside reports nothing, so the count stays valid. *Off is the
    // first entry, which leaves Up nowhere to go.
    section.group->SetValueWithKey(Key::PRfo, QStringLiteral("Factory: -8-Off"));
    Press(Qt::Key_Up);
    Press(Qt::Key_Space);
    Press(Qt::Key_Return);
    EXPECT_EQ(section.references.size(), atEnd);
    EXPECT_FALSE(section.group->presetMenu()->isVisible());

    // A changed reference checks no entry: the arrows do nothing.
    section.group->SetValueWithKey(Key::PRfo, QStringLiteral("Custom_Factory: -8-Off"));
    Press(Qt::Key_Down);
    EXPECT_EQ(section.references.size(), atEnd);
}

TEST_F(ComboKeys, AClickOnTheOpenMenuClosesItAndTheGuardRunsOnAMonotonicClock) {
    PresetComboBox::SetClockForTesting(&FakeClock);
    PresetComboBox& combo = *section.group->comboBox();
    QMenu& menu = *section.group->presetMenu();
    QSignalSpy expanded(&combo, &PresetComboBox::menuExpanded);
    // Closed a tenth of a second before midnight: on a time of day the guard would end at
    // 23:59:59.950, and every time after midnight would lie before it.
    g_now = 86'400'000 - 100;
    // Returns with the menu still open, so the test can go on to close it itself.
    combo.showPopup();
    ASSERT_TRUE(menu.isVisible());
    menu.hide();        // the click outside the menu closes it first ...
    combo.showPopup();  // ... then reaches the combo box, within the guard
    EXPECT_FALSE(menu.isVisible());
    // The refused popup must not announce an expansion either.
    EXPECT_EQ(expanded.size(), 1);
    g_now += 200;  // past midnight
    // The clock stands at 86,400,100, past the guard's end at 86,399,950, so the same call opens
    // the menu again.
    combo.showPopup();
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(expanded.size(), 2);
    menu.hide();
}

}  // namespace
