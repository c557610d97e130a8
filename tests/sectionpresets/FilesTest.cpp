// Saving, renaming and deleting user section presets through the real properties dialog, and
// the failures that must leave every file and the reference as they were.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

#include "SectionTestSupport.h"
#include "model/SettingFile.h"
#include "presets/EditSettingsDlg.h"

namespace {

// Each test arranges an answer for the properties dialog, invokes a save, rename or delete slot by
// name, and then compares three things: the files in the user folder, the prompts that were asked,
// and the reference the group holds or reports. The dialog answer has to be in place before the
// slot runs, because the dialog opens inside that call. One preset, Warm__A, exists on disk at the
// start of each test. The failing cases check that bytes on disk and the current reference survive
// together.
const QString kWriteError = QStringLiteral("The file could not be written.");

class FocusFiles : public testing::Test {
protected:
    void SetUp() override {
        // Bool, whole and fractional values are all present, so a rewrite that loses a type or a
        // fraction shows up in later comparisons.
        WriteFocusPreset(User("Warm__A"), "A", "Warm",
                         {{Key::CFbo, 10}, {Key::CFsa, 42.5}, {Key::CFsl, false}});
    }
    // The base name joins category and name with two underscores, and the same text follows "User:
    // " in a reference: Warm__A is category Warm, name A.
    QString User(const QString& name) const { return section.UserFolder() + "/" + name + ".f1s"; }
    static void PressOk() {
        OnNextDialog([](EditSettingsDlg& dialog) { dialog.accept(); });
    }

    // GoogleTest builds a new fixture for each test and constructs its members before SetUp, so
    // the user folder can already be asked for there. The prompts are destroyed before the
    // section.
    FocusSection section;
    PromptScope prompts;
};

TEST_F(FocusFiles, SavingFromTheNeutralPresetWritesOnlyTheSectionsKeys) {
    section.Load("Factory: -8-Off",
                 FocusSection::PresetValues(section.FactoryFolder() + "/-8-Off.f1s"));
    section.Current().insert(Key::CGst, 33.0);  // another section's value
    QString proposedName;
    // The name is copied out while the dialog is open; the slot has returned by the time it is
    // compared.
    OnNextDialog([&proposedName](EditSettingsDlg& dialog) {
        proposedName = dialog.findChild<QLineEdit*>("nameEdit")->text();
        dialog.accept();
    });
    // The slot is found by its name at run time, so renaming it still compiles and only fails
    // here. Group and test share a thread, so the call is direct and finished when the next line
    // runs.
    QMetaObject::invokeMethod(section.group.get(), "SavePresetSelected");
    EXPECT_EQ(proposedName, "*Off");
    // The name *Off and the category My Presets give this base name: the asterisk, which Windows
    // forbids in file names, is written as -8-.
    const QString path = User("My Presets__-8-Off");
    ASSERT_TRUE(QFileInfo::exists(path));
    ParameterSet file = EmptySettingsRecord();
    ASSERT_TRUE(ReadSettingFile(path, file));
    // Seven parameter keys and three text keys. The CGst value inserted above must not be among
    // them.
    QList<int> expected{Key::CFbo, Key::CFbr, Key::CFlb, Key::CFsa, Key::CFsr,
                        Key::CFst, Key::CFsl, Key::SEls, Key::SElc, Key::SEld};
    for (const int key : {Key::SEna, Key::SEca, Key::SEde}) {
        file.remove(key);  // chosen by the reader from the locale maps
    }
    // List comparison depends on order, and the keys of the record are expected in ascending
    // numeric order, not in the order typed above.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(file.keys(), expected);
    EXPECT_EQ(file.value(Key::SElc).toMap(), (QVariantMap{{"en-us", "My Presets"}}));
    QString name, category, description;
    EXPECT_TRUE(ReadSettingInfo(path, "Focus", name, category, description));

    EXPECT_EQ(section.references, QStringList{"User: My Presets__-8-Off"});
    EXPECT_EQ(section.ComboText(), "*Off");
    // Two presets now share the shown name *Off, one from the factory and one from the user. The
    // entry found under that text must be unticked although the combo box shows the same words.
    EXPECT_TRUE(section.Entry("*Off")->isChecked() == false);
    EXPECT_EQ(section.group->UserCategories(), (QStringList{"My Presets", "Warm"}));
    // Index 1 is Delete, which becomes available because the reference now names a user preset.
    EXPECT_TRUE(section.group->manageMenu()->actions().value(1)->isEnabled());
}

TEST_F(FocusFiles, SavingACustomSectionProposesANewSetting) {
    section.Load("Custom: Custom", {});
    QString proposedName;
    OnNextDialog([&proposedName](EditSettingsDlg& dialog) {
        proposedName = dialog.findChild<QLineEdit*>("nameEdit")->text();
        dialog.reject();
    });
    QMetaObject::invokeMethod(section.group.get(), "SavePresetSelected");
    EXPECT_EQ(proposedName, "New Setting");
    EXPECT_TRUE(section.references.isEmpty());
}

TEST_F(FocusFiles, SavingOverAPresetAsksAndWritesBeforeReplacing) {
    // The section holds 77 while the file still holds 10, so the value read back later tells which
    // of the two saves reached the disk.
    section.Load("User: Warm__A", {{Key::CFbo, 77}});
    const QByteArray old = ReadBytes(User("Warm__A"));
    // Holds one answer, used up by the first save; the second save goes ahead without another
    // being queued.
    prompts.prompt.answers = {UserPrompt::kNo};
    AnswerDialog("A", "Warm");
    QMetaObject::invokeMethod(section.group.get(), "SavePresetSelected");
    EXPECT_EQ(prompts.prompt.Texts().value(0),
              " 'A' already exists. Would you like to replace it? This operation cannot be undone");
    EXPECT_EQ(ReadBytes(User("Warm__A")), old);

    AnswerDialog("A", "Warm");
    QMetaObject::invokeMethod(section.group.get(), "SavePresetSelected");
    EXPECT_EQ(FocusSection::PresetValues(User("Warm__A")).value(Key::CFbo), 77);
    EXPECT_EQ(section.references, QStringList{"User: Warm__A"});
}

TEST_F(FocusFiles, AFailedWriteKeepsFileAndReferenceAndIsReported) {
    section.Load("User: Warm__A", {{Key::CFbo, 10}});
    // The folder takes the full name including .f1s, so opening that path for writing fails
    // whatever the user's permissions are.
    QDir().mkpath(User("Warm__Blocked"));  // a folder where the file would go
    AnswerDialog("Blocked", "Warm");
    QMetaObject::invokeMethod(section.group.get(), "SavePresetSelected");
    EXPECT_EQ(prompts.prompt.Texts().last(), kWriteError);
    EXPECT_TRUE(QFileInfo(User("Warm__Blocked")).isDir());
    EXPECT_EQ(section.group->currentReference().ToString(), "User: Warm__A");
    EXPECT_TRUE(section.references.isEmpty());

    // A rename that cannot write keeps the old file.
    AnswerDialog("Blocked", "Warm");
    QMetaObject::invokeMethod(section.group.get(), "RenamePresetSelected");
    EXPECT_EQ(prompts.prompt.Texts().last(), kWriteError);
    // The old file may be removed only after the new one has been written; the other order would
    // lose the preset here.
    EXPECT_TRUE(QFileInfo::exists(User("Warm__A")));
    EXPECT_EQ(section.group->currentReference().ToString(), "User: Warm__A");
}

TEST_F(FocusFiles, RenamingKeepsTheParametersAndOnlyTheInterfaceLanguage) {
    ParameterSet values{{Key::CFbo, 10}, {Key::CFsa, 42.5}, {Key::CFsl, false}};
    ParameterSet languages = values;
    WriteFocusPreset(User("Warm__A"), "A", "Warm", values);
    ParameterSet file = EmptySettingsRecord();
    ASSERT_TRUE(ReadSettingFile(User("Warm__A"), file));
    // Gives the name a second language, which the rename is expected to drop: the old Japanese
    // text would no longer match the new name.
    file.insert(Key::SEls, QVariantMap{{"en-us", "A"}, {"ja-jp", "エー"}});
    ASSERT_TRUE(SaveSettingFile(User("Warm__A"), file, "Focus"));
    section.Load("User: Warm__A", values);

    AnswerDialog("Soft", "Cool", "gentle");
    QMetaObject::invokeMethod(section.group.get(), "RenamePresetSelected");
    EXPECT_FALSE(QFileInfo::exists(User("Warm__A")));
    ParameterSet renamed = EmptySettingsRecord();
    ASSERT_TRUE(ReadSettingFile(User("Cool__Soft"), renamed));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        EXPECT_EQ(renamed.value(it.key()), it.value());
    }
    EXPECT_EQ(renamed.value(Key::SEls).toMap(), (QVariantMap{{"en-us", "Soft"}}));
    EXPECT_EQ(renamed.value(Key::SEld).toMap(), (QVariantMap{{"en-us", "gentle"}}));
    EXPECT_EQ(section.group->currentReference().ToString(), "User: Cool__Soft");
    EXPECT_EQ(section.ComboText(), "Soft");

    // Renaming without a change asks for the preset's own file and keeps it.
    AnswerDialog("Soft", "Cool", "gentle");
    // Source and target are the same path now. Removing the old file after writing, as a real
    // rename does, would delete the result, so reading 42.5 back proves that this step is skipped.
    QMetaObject::invokeMethod(section.group.get(), "RenamePresetSelected");
    EXPECT_EQ(prompts.prompt.Texts().last(),
              " 'Soft' already exists. Would you like to replace it? This operation cannot be "
              "undone");
    ParameterSet again = EmptySettingsRecord();
    ASSERT_TRUE(ReadSettingFile(User("Cool__Soft"), again));
    EXPECT_EQ(again.value(Key::CFsa), 42.5);
}

TEST_F(FocusFiles, AnUnreadablePresetIsNotRenamedIntoAnEmptyOne) {
    section.Load("User: Warm__A", {});
    // The start tag is never closed, so an XML reader fails before it meets a parameter. The
    // section was loaded earlier, so only the file is damaged.
    const QByteArray broken("<setting set=\"Emulsor 5\" filter=\"Focus\"");
    WriteBytes(User("Warm__A"), broken);
    OnNextDialog([](EditSettingsDlg& dialog) { dialog.reject(); });  // should it still open
    QMetaObject::invokeMethod(section.group.get(), "RenamePresetSelected");
    EXPECT_EQ(prompts.prompt.Texts().value(0), "The preset 'Warm__A.f1s' could not be read.");
    EXPECT_EQ(ReadBytes(User("Warm__A")), broken);
    // The listing also catches a stray file written under another name, which the byte comparison
    // above would miss.
    EXPECT_EQ(QDir(section.UserFolder()).entryList(QDir::Files), QStringList{"Warm__A.f1s"});
}

TEST_F(FocusFiles, DeletingLeavesTheSectionCustom) {
    section.Load("User: Warm__A", {});
    QMetaObject::invokeMethod(section.group.get(), "DeletePresetSelected");
    EXPECT_EQ(prompts.prompt.Texts().value(0),
              "Are you sure you want to delete 'A'? This operation cannot be undone");
    EXPECT_FALSE(QFileInfo::exists(User("Warm__A")));
    EXPECT_EQ(section.ComboText(), "Custom");
    EXPECT_EQ(section.group->presetMenu()->actions().value(0)->text(), "Custom (*modified)");
    EXPECT_EQ(section.group->currentReference().previousKind(), 1);
    // The section is Custom, yet the reference still remembers the name of the deleted preset.
    EXPECT_EQ(section.group->currentReference().previousShownName(), "A");

    // A file already gone still leaves the section Custom.
    WriteFocusPreset(User("Warm__B"), "B", "Warm", {});
    section.Load("User: Warm__B", {});
    // The file disappears after the reference was set, so the delete slot starts from a preset it
    // can no longer find.
    QFile::remove(User("Warm__B"));
    QMetaObject::invokeMethod(section.group.get(), "DeletePresetSelected");
    EXPECT_EQ(section.ComboText(), "Custom");
}

TEST_F(FocusFiles, AReferenceLeavingItsFolderTouchesNoFile) {
    const QString outside = section.trees->Context().UserSettingsFolder() + "/Emulsor/x.f1s";
    // This is a proper focus preset, so it cannot be passed over merely for belonging to another
    // section; only its place outside the folder is left as the reason.
    WriteFocusPreset(outside, "x", QString(), {}, "Focus");
    const QByteArray bytes = ReadBytes(outside);
    section.Load("User: ../Emulsor/x", {});
    QMetaObject::invokeMethod(section.group.get(), "DeletePresetSelected");
    QMetaObject::invokeMethod(section.group.get(), "RenamePresetSelected");
    // No dialog answer is arranged in this test: both slots have to return before asking or
    // opening anything.
    EXPECT_TRUE(prompts.prompt.asked.empty());
    EXPECT_EQ(ReadBytes(outside), bytes);
}

}  // namespace
