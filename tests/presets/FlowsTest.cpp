// The flows a user starts, driven through the real properties dialog: the
// dialog's own checks, saving, copying, editing, exporting, the recently used
// settings and deleting; and the failures that must leave every old file, its
// entry and the manifest as they were.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include "PresetTestSupport.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "presets/EditSettingsDlg.h"
#include "presets/SettingsManager.h"
#include "system/UsageValues.h"
#include "tools/JapaneseTranslation.h"

namespace {

// Runs the save, copy, edit, export and delete flows of SettingsManager and compares the
// catalogue's entries, the recording scene and the bytes on disk before and after. A reply to the
// properties dialog is queued with AnswerDialog or OnNextDialog ahead of the call that opens it,
// since that call does not return until the dialog is closed. Questions and messages go to the
// PromptScope, which records their texts and hands out the answers a test has queued. The clock
// and the folder chooser are static hooks of SettingsManager, shared by the tests and therefore
// reset after each Flows test.
const QString kWriteError = QStringLiteral("The file could not be written.");

// A catalogue over a factory preset and two user presets, attached to a
// recording scene, with the factory default as the current setting.
class Flows : public testing::Test {
protected:
    // The files come first because constructing the catalogue scans them. The densities 0, 40, 10
    // and 20 differ, so a test can tell from CFfd which preset's parameters are current.
    void SetUp() override {
        WriteSetting(trees.Factory() + "/Neutral__Neutral.f1s", "Neutral", "Neutral", "", 0);
        WriteSetting(trees.Factory() + "/Film__Warm.f1s", "Warm", "Film", "warm", 40);
        WriteSetting(trees.User() + "/Mine__a.f1s", "a", "Mine", "first", 10);
        // Saving a preset as "b" in "Mine" writes Mine__b.f1s to the user root. This one lies in a
        // sub-folder, so it has the same texts under another key, which the tests of name clashes
        // use.
        WriteSetting(trees.User() + "/Sub/Mine__b.f1s", "b", "Mine", "second", 20);
        catalogue = std::make_unique<SettingsManager>();
        catalogue->AttachScene(&scene);
        catalogue->LoadSetting(">/Neutral__Neutral.f1s", false);
    }
    // Both hooks outlive the catalogue. The choosers refer to local variables of a test, so one
    // left installed would reach into a finished function, and a fixed clock would give later
    // recent saves its date.
    void TearDown() override {
        SettingsManager::SetFolderChooser({});
        SettingsManager::SetClock({});
    }

    QString Manifest() const { return trees.User() + "/manifest.xml"; }
    static int Count(const char* name) { return UsageCounters().value(name); }

    // Members are destroyed in reverse order, so the catalogue goes first, while the scene it is
    // attached to and the folders it works on still exist. Keep it last.
    PresetTrees trees;
    RecordingScene scene;
    PromptScope prompts;
    std::unique_ptr<SettingsManager> catalogue;
};

TEST(PropertiesDialog, ProposesTheCategory) {
    struct Case {
        const char* category;
        QStringList list;
        bool existing;  // else "New"
        const char* newText;
        QStringList shown;
    };
    const QStringList mine{"Mine", "Recently Used", "Other"};
    // A category found in the list selects Existing; otherwise New is selected with the category
    // as its text, and an empty or protected category is replaced by "My Presets". The match
    // respects case, so "other" counts as new beside "Other". "Recently Used" is dropped from the
    // box in each case that lists it.
    for (const Case& c : {Case{"", mine, false, "My Presets", {"Mine", "Other"}},
                          Case{"Recently Used", mine, false, "My Presets", {"Mine", "Other"}},
                          Case{"Other", mine, true, "", {"Mine", "Other"}},
                          Case{"other", mine, false, "other", {"Mine", "Other"}},
                          Case{"Mine", {}, false, "Mine", {}}}) {
        EditSettingsDlg dialog(nullptr, "n", c.category, c.list, "d", true);
        auto* box = dialog.findChild<QComboBox*>("categoryBox");
        auto* existing = dialog.findChild<QRadioButton*>("existingButton");
        QStringList shown;
        for (int i = 0; i < box->count(); ++i) {
            shown.append(box->itemText(i));
        }
        EXPECT_EQ(shown, c.shown) << c.category;
        EXPECT_EQ(existing->isChecked(), c.existing) << c.category;
        EXPECT_EQ(dialog.findChild<QLineEdit*>("newCategoryEdit")->text(), c.newText);
        EXPECT_EQ(dialog.Category(), c.existing ? QString(c.category) : QString(c.newText));
        EXPECT_EQ(box->isEnabled(), c.existing);
        // With an empty list there is nothing to choose from, so the Existing button is disabled
        // and even a real category such as "Mine" goes into the New field.
        EXPECT_EQ(existing->isEnabled(), !c.list.isEmpty());
        EXPECT_EQ(dialog.windowTitle(), QString("Preset Properties"));
    }
}

TEST(PropertiesDialog, RefusesEmptyNamesAndTheProtectedCategory) {
    PromptScope prompts;
    struct Case {
        const char* name;
        bool useNew;
        const char* newCategory;
        const char* refusal;  // null: accepted
    };
    // A name is refused when it is empty, not when it is blank, so three spaces pass. The
    // protected name is matched without regard to case, and it is refused in the New field even
    // while Existing is selected. An empty New field matters only when New is selected.
    for (const Case& c :
         {Case{"", true, "x", "The Name cannot be empty"}, Case{"   ", true, "x", nullptr},
          Case{"n", true, "", "The Category name cannot be empty"},
          Case{"n", true, "recently USED",
               "\"Recently Used\" is a protected category and cannot be used."},
          Case{"n", false, "Recently Used",
               "\"Recently Used\" is a protected category and cannot be used."},
          Case{"n", false, "", nullptr}}) {
        prompts.prompt.asked.clear();
        EditSettingsDlg dialog(nullptr, c.name, "Mine", {"Mine"}, "  desc \n", true);
        dialog.findChild<QLineEdit*>("newCategoryEdit")->setText(c.newCategory);
        dialog.findChild<QRadioButton*>(c.useNew ? "newButton" : "existingButton")
            ->setChecked(true);
        dialog.show();
        dialog.accept();
        // A refusal must show its message and leave the dialog without the Accepted result, so
        // both are compared with the same column of the table.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.refusal == nullptr) << c.name;
        EXPECT_EQ(prompts.prompt.Texts(),
                  c.refusal ? QStringList{QString(c.refusal)} : QStringList())
            << c.name << "/" << c.newCategory;
        if (!c.refusal) {
            EXPECT_EQ(dialog.Description(), QString("desc"));
        }
    }
}

TEST_F(Flows, SavingNamesTheFileFromCategoryAndName) {
    const int saved = Count("Setting Saved");
    QString proposed;
    // The first dialog is cancelled after its proposal has been read, so no file is written and
    // the manifest read afterwards serves as the state before the real save.
    OnNextDialog([&proposed](EditSettingsDlg& dialog) {
        proposed = dialog.Name();
        dialog.reject();
    });
    catalogue->SaveCurrent();
    EXPECT_EQ(proposed, QString("New Preset"));  // the factory default is not a name to keep
    // The counter goes up although the dialog was cancelled: it counts the command, not a written
    // file.
    EXPECT_EQ(Count("Setting Saved"), saved + 1);
    const QByteArray manifest = ReadBytes(Manifest());

    AnswerDialog(" Warm  tone ", "My Look", "looks warm");
    catalogue->SaveCurrent();
    // The file name drops the outer spaces of the name and turns the inner run of two into one
    // underscore, while the space in the category stays. The setting itself keeps the name as
    // typed, which the SettingName check below confirms.
    const QString key = "</My Look__Warm_tone.f1s";
    ASSERT_TRUE(catalogue->Entries().contains(key));
    EXPECT_TRUE(QFile::exists(trees.User() + "/My Look__Warm_tone.f1s"));
    EXPECT_TRUE(scene.items.contains(key));
    EXPECT_EQ(scene.selected, key);
    EXPECT_EQ(scene.users, 1);
    EXPECT_NE(ReadBytes(Manifest()), manifest);
    EXPECT_EQ(trees.Context().CurrentParameters().value(Key::SEus), QVariant(true));
    EXPECT_EQ(trees.Context().GetFilter()->SettingName(-1), QString(" Warm  tone "));
    EXPECT_TRUE(catalogue->Categories().contains("My Look"));
    // "Film" exists only as a factory category, and those are not offered for the user's own
    // presets.
    EXPECT_FALSE(catalogue->Categories().contains("Film"));
}

TEST_F(Flows, SavingOverAnExistingPresetAsksFirst) {
    const QByteArray before = ReadBytes(trees.User() + "/Mine__a.f1s");
    const QByteArray manifest = ReadBytes(Manifest());
    // One No is queued and the first save uses it up. The second save finds no answer waiting and
    // goes through, so the default reply of the prompt lets the replacement happen.
    prompts.prompt.answers = {UserPrompt::kNo};
    AnswerDialog("a", "Mine", "changed");
    catalogue->SaveCurrent();
    EXPECT_EQ(prompts.prompt.Texts(),
              QStringList(" 'a' already exists. Would you like to replace it? This operation "
                          "cannot be undone"));
    EXPECT_EQ(ReadBytes(trees.User() + "/Mine__a.f1s"), before);  // No changes nothing
    EXPECT_EQ(ReadBytes(Manifest()), manifest);

    AnswerDialog("a", "Mine", "changed");
    catalogue->SaveCurrent();
    EXPECT_NE(ReadBytes(trees.User() + "/Mine__a.f1s"), before);
    EXPECT_EQ(catalogue->Entries().value("</Mine__a.f1s")->tooltip, QString("changed"));
    EXPECT_EQ(catalogue->FindSettingPath("Mine", "a", true), QString("</Mine__a.f1s"));

    // An old preset of that name elsewhere leaves the catalogue unasked; its
    // file stays.
    prompts.prompt.asked.clear();
    AnswerDialog("b", "Mine");
    catalogue->SaveCurrent();
    // The question depends on the target file, not on the texts: the user root holds no
    // Mine__b.f1s yet, so nothing would be overwritten, although an entry with the same category
    // and name exists in Sub.
    EXPECT_TRUE(prompts.prompt.asked.empty());
    EXPECT_FALSE(catalogue->Entries().contains("</Sub/Mine__b.f1s"));
    EXPECT_TRUE(catalogue->Entries().contains("</Mine__b.f1s"));
    EXPECT_TRUE(QFile::exists(trees.User() + "/Sub/Mine__b.f1s"));
}

TEST_F(Flows, FailedWritesKeepEveryOldFile) {
    // Common file systems allow 255 bytes in a file name, so 300 characters make the write fail
    // without any change to permissions.
    const QString longName(300, QChar('n'));
    struct Case {
        const char* what;
        QString name;
        bool blockWithFolder;
    };
    for (const Case& c :
         {Case{"folder in the way", "b", true}, Case{"over-long name", longName, false}}) {
        if (c.blockWithFolder) {
            // The folder bears the name of the file to be written. Having content, it can be
            // neither replaced by a file nor removed as an empty folder.
            QDir().mkpath(trees.User() + "/Mine__b.f1s/inside");
        }
        const QByteArray manifest = ReadBytes(Manifest());
        const QByteArray fileA = ReadBytes(trees.User() + "/Mine__a.f1s");
        const QStringList entries = catalogue->Entries().keys();
        prompts.prompt.asked.clear();

        // Save (an old "b" lies elsewhere), edit "a" to the name, copy the
        // factory preset to it.
        AnswerDialog(c.name, "Mine");
        catalogue->SaveCurrent();
        AnswerDialog(c.name, "Mine");
        catalogue->EditSetting("</Mine__a.f1s");
        AnswerDialog(c.name, "Mine");
        catalogue->SaveSettingAs(">/Film__Warm.f1s");

        // Just the write errors are counted, one for each of the three flows, so other questions
        // among the texts do not disturb the check.
        EXPECT_EQ(prompts.prompt.Texts().count(kWriteError), 3) << c.what;
        // Saving "b" normally drops the entry of the old "b" in Sub, and editing "a" removes its
        // old file. Both steps have to wait until the new file is written, or a failed write would
        // lose the old preset.
        EXPECT_EQ(catalogue->Entries().keys(), entries) << c.what;
        EXPECT_EQ(ReadBytes(trees.User() + "/Mine__a.f1s"), fileA) << c.what;
        EXPECT_TRUE(QFile::exists(trees.User() + "/Sub/Mine__b.f1s")) << c.what;
        EXPECT_EQ(ReadBytes(Manifest()), manifest) << c.what;
        EXPECT_TRUE(QFileInfo(trees.User() + "/Mine__b.f1s/inside").isDir() || !c.blockWithFolder);
    }
}

TEST_F(Flows, EditingRenamesOrRewrites) {
    const int edited = Count("Setting Edited");
    // The fixture's catalogue has already read its favourites, so a new one is constructed to pick
    // up this file.
    WriteBytes(trees.User() + "/Fav.dat", "</Mine__a.f1s\n");
    catalogue = std::make_unique<SettingsManager>();
    catalogue->AttachScene(&scene);
    ASSERT_TRUE(catalogue->Entries().value("</Mine__a.f1s")->favorite);

    AnswerDialog("a", "Mine", "new words");  // same file: no question
    catalogue->EditSetting("</Mine__a.f1s");
    EXPECT_TRUE(prompts.prompt.asked.empty());
    EXPECT_EQ(catalogue->Entries().value("</Mine__a.f1s")->tooltip, QString("new words"));
    // Editing clears the favourite mark even when the key stays the same, and the key leaves
    // Fav.dat with it.
    EXPECT_FALSE(catalogue->Entries().value("</Mine__a.f1s")->favorite);
    EXPECT_FALSE(ReadBytes(trees.User() + "/Fav.dat").contains("Mine__a"));

    // Another name and category give another key, so the edit writes the new file, removes the old
    // one and swaps the entries. No description is given here, and the one from the previous edit
    // is kept.
    AnswerDialog("c", "Other");
    catalogue->EditSetting("</Mine__a.f1s");
    EXPECT_FALSE(QFile::exists(trees.User() + "/Mine__a.f1s"));
    EXPECT_FALSE(catalogue->Entries().contains("</Mine__a.f1s"));
    ASSERT_TRUE(catalogue->Entries().contains("</Other__c.f1s"));
    EXPECT_EQ(catalogue->Entries().value("</Other__c.f1s")->tooltip, QString("new words"));
    EXPECT_EQ(scene.selected, QString("</Other__c.f1s"));
    // The edited preset becomes the current setting with its own density of 10, in place of the 0
    // from the neutral preset loaded in SetUp.
    EXPECT_EQ(trees.Context().CurrentParameters().value(Key::CFfd).toInt(), 10);
    EXPECT_EQ(Count("Setting Edited"), edited + 2);
}

// A user preset whose file can no longer be read is not edited: OK without changes would write
// an empty preset over it.
TEST_F(Flows, EditingAPresetThatCannotBeReadIsRefused) {
    const QString file = trees.User() + "/Mine__a.f1s";
    QByteArray truncated = ReadBytes(file);
    // The catalogue scanned the file while it was whole, so the entry still exists. Half of the
    // XML can no longer be read to its end, and the edit has to notice that when it opens the
    // file.
    truncated.truncate(truncated.size() / 2);
    WriteBytes(file, truncated);
    const QByteArray manifest = ReadBytes(Manifest());
    // Presses OK on any properties dialog that still comes up.
    int dialogs = 0;
    // A modal dialog would hold up the test for good. The timer keeps firing inside the dialog's
    // own event loop, so an unexpected dialog is counted and closed and the test fails with a
    // number.
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&dialogs] {
        if (auto* dialog = qobject_cast<EditSettingsDlg*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->findChild<QPushButton*>("OKButton")->click();
        }
    });
    presser.start(5);
    catalogue->EditSetting("</Mine__a.f1s");
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(prompts.prompt.Texts(), QStringList{"The preset 'a' could not be read."});
    EXPECT_EQ(ReadBytes(file), truncated);
    EXPECT_TRUE(catalogue->Entries().contains("</Mine__a.f1s"));
    EXPECT_EQ(ReadBytes(Manifest()), manifest);
}

// Without a user data folder that can be made, the save and the copy say that nothing could be
// written, before any question.
TEST(FlowsWithoutUserFolder, SavesShowTheWriteError) {
    PresetTrees trees;
    WriteSetting(trees.Factory() + "/Film__Warm.f1s", "Warm", "Film", "warm", 40);
    QTemporaryDir blocked;
    WriteBytes(blocked.path() + "/file", "not a folder");
    // A folder cannot be created below a plain file, whatever rights the user has. The variable is
    // set after the trees are built and before the catalogue is constructed, which then finds no
    // user folder.
    qputenv("XDG_DATA_HOME", (blocked.path() + "/file/data").toUtf8());
    SettingsManager catalogue;
    ASSERT_TRUE(catalogue.UserPresetFolder().isEmpty());
    PromptScope prompts;
    catalogue.SaveCurrent();
    // No dialog reply is queued, so the error has to come before the properties dialog opens.
    EXPECT_EQ(prompts.prompt.Texts(), QStringList{kWriteError});
    catalogue.SaveSettingAs(">/Film__Warm.f1s");
    EXPECT_EQ(prompts.prompt.Texts(), (QStringList{kWriteError, kWriteError}));
    // The recently used save stays silent.
    catalogue.SaveCurrent(true);
    EXPECT_EQ(prompts.prompt.asked.size(), 2u);
}

TEST_F(Flows, CopyingAFactoryPresetMakesItTheCurrentUserSetting) {
    QSignalSpy loaded(&trees.Context(), &GeneralFilter::newSettingLoaded);
    AnswerDialog("Warm", "Film");
    catalogue->SaveSettingAs(">/Film__Warm.f1s");
    const QString key = "</Film__Warm.f1s";
    ASSERT_TRUE(catalogue->Entries().contains(key));
    EXPECT_TRUE(catalogue->Entries().value(key)->user);
    // The copy becomes the current setting without the signal of a loaded one. Code that relies on
    // newSettingLoaded does not hear of it, although the parameters now carry the density 40 of
    // the copied preset.
    EXPECT_EQ(loaded.count(), 0);
    EXPECT_EQ(trees.Context().CurrentParameters().value(Key::SEus), QVariant(true));
    EXPECT_EQ(trees.Context().CurrentParameters().value(Key::CFfd).toInt(), 40);
    EXPECT_EQ(scene.selected, key);
    EXPECT_TRUE(scene.refreshed.contains(key));
    EXPECT_EQ(scene.users, 1);
}

TEST_F(Flows, ExportCopiesOrNamesAndNeverTouchesTheCatalogue) {
    const QTemporaryDir out;
    QStringList starts;
    QString target = out.path();
    // The chooser captures the target by reference, so changing that variable later sends the next
    // export elsewhere without installing a new chooser. It also records the folder each export
    // starts from.
    SettingsManager::SetFolderChooser([&](QWidget*, const QString& start) {
        starts.append(start);
        return target;
    });
    const QStringList entries = catalogue->Entries().keys();

    catalogue->ExportSetting("</Mine__a.f1s");
    EXPECT_EQ(ReadBytes(out.path() + "/Mine__a.f1s"), ReadBytes(trees.User() + "/Mine__a.f1s"));
    EXPECT_EQ(prompts.prompt.Texts().last(), QString("The preset file was exported successfully."));

    // An existing file: asked about under the catalogue's name, replaced whole.
    WriteBytes(out.path() + "/Mine__b.f1s", "old old old old old old old old old old old");
    catalogue->ExportSetting("</Sub/Mine__b.f1s");
    EXPECT_TRUE(prompts.prompt.Texts().contains(
        " 'b' already exists. Would you like to replace it? This operation cannot be undone"));
    EXPECT_EQ(ReadBytes(out.path() + "/Mine__b.f1s"), ReadBytes(trees.User() + "/Sub/Mine__b.f1s"));
    EXPECT_EQ(starts.last(), out.path());  // remembered

    // A folder standing at the destination, or a plain file as the folder.
    QFile::remove(out.path() + "/Mine__a.f1s");
    // Again a folder with content stands where the file should go. The export has to fail and
    // leave it alone.
    QDir().mkpath(out.path() + "/Mine__a.f1s/keep");
    catalogue->ExportSetting("</Mine__a.f1s");
    EXPECT_EQ(prompts.prompt.Texts().last(), QString("The preset file could not be exported."));
    EXPECT_TRUE(QFileInfo(out.path() + "/Mine__a.f1s/keep").isDir());
    WriteBytes(out.path() + "/plain", "x");
    target = out.path() + "/plain";
    catalogue->ExportSetting("</Sub/Mine__b.f1s");
    EXPECT_EQ(prompts.prompt.Texts().last(), QString("The preset file could not be exported."));
    EXPECT_EQ(ReadBytes(out.path() + "/plain"), QByteArray("x"));

    // A recently used preset is named first.
    target = out.path();
    SettingsManager::SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    // Creates the recent preset to be exported. Its file name comes from the clock set above: 4
    // March 2026, 05:06:07 gives 2026_03_04_05_06_07.
    catalogue->SaveCurrent(true);
    QString title, proposed;
    // This handler reads the dialog and leaves it open. The reply queued after it fills in and
    // closes the same dialog, so the two have to be queued in this order.
    OnNextDialog([&](EditSettingsDlg& dialog) {
        title = dialog.windowTitle();
        proposed = dialog.Name();
    });
    AnswerDialog("Kept", "Mine");
    catalogue->ExportSetting("</Recently Used/2026_03_04_05_06_07.f1s");
    EXPECT_EQ(title, QString("Enter Preset Details"));
    EXPECT_EQ(proposed, QString("Exported Preset Name"));
    ParameterSet set = EmptySettingsRecord();
    // The file is read instead of compared byte by byte, because this export stores the new name
    // and category in it and is no plain copy.
    ASSERT_TRUE(ReadSettingFile(out.path() + "/Mine__Kept.f1s", set));
    EXPECT_EQ(set.value(Key::SEna), QVariant("Kept"));
    EXPECT_EQ(set.value(Key::SEca), QVariant("Mine"));

    QStringList withRecent = entries;
    // The recent save is the one addition to the catalogue; the exports added nothing. The sort
    // puts the key where the entries' own key order has it.
    withRecent.prepend("</Recently Used/2026_03_04_05_06_07.f1s");
    withRecent.sort();
    EXPECT_EQ(catalogue->Entries().keys(), withRecent);
}

TEST_F(Flows, RecentSavesKeepTheNewestTwelve) {
    const QString folder = trees.User() + "/Recently Used";
    // Thirteen dated files and notes.f1s make fourteen, enough to show which of them the trimming
    // gives up first.
    for (int day = 1; day <= 13; ++day) {
        WriteSetting(folder + QString("/2026_01_%1_08_00_00.f1s").arg(day, 2, 10, QChar('0')),
                     "old", "Recently Used");
    }
    WriteSetting(folder + "/notes.f1s", "notes", "Recently Used");
    QFile::remove(Manifest());  // a fresh scan finds them
    catalogue = std::make_unique<SettingsManager>();
    catalogue->AttachScene(&scene);
    ASSERT_TRUE(catalogue->Entries().contains("</Recently Used/notes.f1s"));
    trees.host.paths[0] = "/photos/a.jpg";
    trees.host.currentFile = 0;
    trees.Context().GetFilter()->SetModified(true, -1);
    const int deleted = Count("Setting Deleted");

    SettingsManager::SetClock([] { return QDateTime(QDate(2026, 2, 1), QTime(9, 30, 15)); });
    catalogue->SaveCurrent(true);
    QStringList files = QDir(folder).entryList({"*.f1s"}, QDir::Files, QDir::Name);
    // Trimming leaves eleven of the fourteen files and the new one makes twelve. The two oldest
    // dates go, and notes.f1s as well although its name sorts after the dates, so a name that is
    // no date does not count as new.
    EXPECT_EQ(files.size(), 12);
    EXPECT_FALSE(files.contains("2026_01_01_08_00_00.f1s"));
    EXPECT_FALSE(files.contains("2026_01_02_08_00_00.f1s"));
    EXPECT_FALSE(files.contains("notes.f1s"));
    EXPECT_FALSE(catalogue->Entries().contains("</Recently Used/notes.f1s"));
    EXPECT_TRUE(scene.removed.contains("</Recently Used/notes.f1s"));
    EXPECT_EQ(Count("Setting Deleted"), deleted);  // no question, nothing counted

    const QString key = "</Recently Used/2026_02_01_09_30_15.f1s";
    const auto entry = catalogue->Entries().value(key);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->recent);
    EXPECT_EQ(entry->name, QString("2026.02.01 09:30:15"));
    EXPECT_EQ(entry->category, QString("Recently Used"));
    EXPECT_TRUE(entry->tooltip.startsWith(
        "Based on Neutral (modified)\n\nUsed on file: /photos/a.jpg\n\nApplied on: "))
        << entry->tooltip.toStdString();
    EXPECT_NE(scene.selected, key);  // nothing loaded or selected

    // A second save within the same second replaces the first (the trimming
    // before it has already made room for a new name).
    trees.Context().CurrentParameters().insert(Key::CFfd, 66);
    catalogue->SaveCurrent(true);
    // The trimming takes the twelve files down to eleven before the write. As the clock has not
    // moved, the write then replaces the file of the first save and adds none, so eleven remain.
    EXPECT_EQ(QDir(folder).entryList({"*.f1s"}, QDir::Files).size(), 11);
    ParameterSet set = EmptySettingsRecord();
    // The key without its leading "<" is the path below the user folder.
    ASSERT_TRUE(ReadSettingFile(trees.User() + key.mid(1), set));
    EXPECT_EQ(set.value(Key::CFfd).toInt(), 66);
    EXPECT_EQ(scene.order.count(key), 1);

    // A plain file where the folder should be: silent, nothing changes.
    QDir(folder).removeRecursively();
    WriteBytes(folder, "in the way");
    // The files are gone by now but their entries are still there. The failed save must not drop
    // them either.
    const QStringList entries = catalogue->Entries().keys();
    prompts.prompt.asked.clear();
    SettingsManager::SetClock([] { return QDateTime(QDate(2026, 2, 2), QTime(9, 0, 0)); });
    catalogue->SaveCurrent(true);
    EXPECT_TRUE(prompts.prompt.asked.empty());
    EXPECT_EQ(catalogue->Entries().keys(), entries);
    EXPECT_EQ(ReadBytes(folder), QByteArray("in the way"));
}

// Recently used presets saved while the program ran in English show, under Japanese, in the one
// category of the translated name, beside those saved in Japanese: from a scan of the folder,
// from the manifest written in English, and after a save.
TEST_F(Flows, RecentlyUsedPresetsShowUnderTheTranslatedNameWhateverTheirFilesSay) {
    const QString folder = trees.User() + "/Recently Used";
    for (const char* file : {"2026_01_01_08_00_00", "2026_01_02_08_00_00"}) {
        WriteSetting(folder + "/" + file + ".f1s", file, "Recently Used");
    }
    // Collects the categories as the scene received them, for the items flagged recent and in the
    // order shown, so the same check serves for each catalogue attached below.
    const auto recentCategories = [this] {
        QStringList categories;
        for (const QString& key : scene.order) {
            const RecordingScene::Item& item = scene.items.value(key);
            if (item.data.value("recs").toBool()) {
                categories.append(item.category);
            }
        }
        return categories;
    };
    QFile::remove(Manifest());  // a fresh scan finds them, in English, and writes the manifest
    catalogue = std::make_unique<SettingsManager>();
    catalogue->AttachScene(&scene);
    EXPECT_EQ(recentCategories(), QStringList({"Recently Used", "Recently Used"}));

    // Stays in force to the end of the test, so the catalogues constructed from here on and the
    // last save all work under Japanese.
    ScopedJapanese japanese;
    ASSERT_TRUE(japanese.Loaded());
    const QString translated = QStringLiteral("最近使用した項目");
    // The manifest pass has to run first, since it needs the manifest written in English above.
    // The second pass deletes it to force a scan of the files, which still say "Recently Used".
    for (const bool scan : {false, true}) {
        SCOPED_TRACE(scan ? "scanned" : "from the manifest");
        if (scan) {
            QFile::remove(Manifest());
        }
        catalogue = std::make_unique<SettingsManager>();
        catalogue->AttachScene(&scene);
        EXPECT_EQ(recentCategories(), QStringList({translated, translated}));
    }
    SettingsManager::SetClock([] { return QDateTime(QDate(2026, 2, 1), QTime(9, 30, 15)); });
    catalogue->SaveCurrent(true);
    EXPECT_EQ(recentCategories(), QStringList({translated, translated, translated}));
}

// Under Japanese, a recently used preset saved in English is still named before it is exported,
// and the dialog offers a category of the user's, not the English name of the recent one.
TEST_F(Flows, ExportingARecentPresetSavedInAnotherLanguageAsksForItsName) {
    const QString file = "2026_01_01_08_00_00";
    WriteSetting(trees.User() + "/Recently Used/" + file + ".f1s", file, "Recently Used");
    QFile::remove(Manifest());
    ScopedJapanese japanese;
    ASSERT_TRUE(japanese.Loaded());
    catalogue = std::make_unique<SettingsManager>();
    catalogue->AttachScene(&scene);

    const QTemporaryDir out;
    SettingsManager::SetFolderChooser([&](QWidget*, const QString&) { return out.path(); });
    bool asked = false;
    QString proposedCategory;
    // The dialog is cancelled after its category has been read, so the folder stays empty for the
    // check below.
    OnNextDialog([&](EditSettingsDlg& dialog) {
        asked = true;
        proposedCategory = dialog.Category();
        dialog.reject();
    });
    catalogue->ExportSetting("</Recently Used/" + file + ".f1s");
    EXPECT_TRUE(asked);
    EXPECT_EQ(proposedCategory, QCoreApplication::translate("EditSettingsDlg", "My Presets"));
    EXPECT_TRUE(QDir(out.path()).isEmpty()) << "cancelled, so nothing is written";

    // A user preset whose category reads like the recent one is copied as it is.
    WriteSetting(trees.User() + "/Odd.f1s", "odd", QStringLiteral("最近使用した項目"));
    // With a scene attached the rescan has finished when it returns, so the new key can be used at
    // once. Before an attach it would be put off.
    catalogue->scanForImportedSettings();
    asked = false;
    // No dialog is expected. The handler is there so that one that did open would be closed and
    // reported, not left waiting for input.
    OnNextDialog([&](EditSettingsDlg& dialog) {
        asked = true;
        dialog.reject();
    });
    catalogue->ExportSetting("</Odd.f1s");
    EXPECT_FALSE(asked);
    EXPECT_EQ(ReadBytes(out.path() + "/Odd.f1s"), ReadBytes(trees.User() + "/Odd.f1s"));
}

TEST_F(Flows, DeletingAsksAndCleansUp) {
    const int deleted = Count("Setting Deleted");
    catalogue->ToggleFavorite("</Mine__a.f1s");
    // deleteSelectedSetting takes the key from the scene's selection, so setting it here stands
    // for the user's click.
    scene.selected = "</Mine__a.f1s";
    prompts.prompt.answers = {UserPrompt::kNo};
    catalogue->deleteSelectedSetting();
    EXPECT_EQ(prompts.prompt.Texts(),
              QStringList("Are you sure you want to delete 'a'? This operation cannot be undone."));
    EXPECT_TRUE(QFile::exists(trees.User() + "/Mine__a.f1s"));
    // As with saving, the counter goes up although the answer was No and the file is still there.
    EXPECT_EQ(Count("Setting Deleted"), deleted + 1);

    // The queued No is used up, so this deletion goes through. The key then has to disappear from
    // the entries, the scene, Fav.dat and the manifest together.
    catalogue->deleteSelectedSetting();
    EXPECT_FALSE(QFile::exists(trees.User() + "/Mine__a.f1s"));
    EXPECT_FALSE(catalogue->Entries().contains("</Mine__a.f1s"));
    EXPECT_EQ(scene.removed, QStringList("</Mine__a.f1s"));
    EXPECT_FALSE(ReadBytes(trees.User() + "/Fav.dat").contains("Mine__a"));
    EXPECT_FALSE(ReadBytes(Manifest()).contains("Mine__a"));

    // A file that cannot be removed (a folder with content stands there).
    QFile::remove(trees.User() + "/Sub/Mine__b.f1s");
    // QFile::remove does not delete folders, so the deletion fails although the entry is known.
    QDir().mkpath(trees.User() + "/Sub/Mine__b.f1s/inside");
    prompts.prompt.asked.clear();
    catalogue->DeleteSetting("</Sub/Mine__b.f1s", false, true);
    EXPECT_EQ(prompts.prompt.asked.back().text,
              "The file '" + trees.User() +
                  "/Sub/Mine__b.f1s' could not be deleted.\n Please make sure it is writable and "
                  "that is not opened by another process.");
    // Entry and item stay when the file could not be removed, so the catalogue goes on showing
    // what is still on disk and the user can try again.
    EXPECT_TRUE(catalogue->Entries().contains("</Sub/Mine__b.f1s"));
    EXPECT_TRUE(scene.items.contains("</Sub/Mine__b.f1s"));
}

}  // namespace
