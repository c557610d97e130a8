// The import of the previous version's user settings over a previous-version tree made here:
// old-format main presets, a colliding name, a section preset and a file that is no setting.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include "FilterContextFixture.h"
#include "model/SettingFile.h"
#include "services/PreferencesDialog.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"
#include "tools/JapaneseTranslation.h"

namespace {

QString LegacyFolder(const QString& name) {
    return ServicesRoot() + "/home/Velmora/Emulsor 4/" + name;
}

QString UserFolder() {
    return ServicesRoot() + "/home/Velmora/Emulsor 5";
}

void WriteFile(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// A previous-version main preset of that name and category.
QString OldPreset(const QString& name, const QString& category = "Classic") {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<setting set=\"Emulsor 4\" "
               "filter=\"Emulsor\" vlxml_version=\"1\"><languages><lang locale=\"en_US\" "
               "name=\"%1\" category=\"%2\" desc=\"From before\"/></languages><parameters>"
               "</parameters></setting>\n")
        .arg(name.toHtmlEscaped(), category.toHtmlEscaped());
}

// Runs the import and answers the text of the result window (empty when none opened), closing
// the window with its OK button.
QString RunImport(PreferencesDialog& dialog, int* signals_ = nullptr) {
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (window == nullptr || window == &dialog) {
            return;
        }
        if (auto* text = window->findChild<QTextBrowser*>()) {
            shown = text->toPlainText().simplified();
            EXPECT_GE(text->minimumWidth(), 450);
            EXPECT_TRUE(text->isReadOnly());
        }
        EXPECT_EQ(window->windowTitle(), "Emulsor");
        auto* ok = window->findChild<QPushButton*>("OKButton");
        ASSERT_NE(ok, nullptr);
        // The text first, the button below it at the right, as in every other box.
        if (auto* text = window->findChild<QTextBrowser*>()) {
            const int textBottom = text->mapTo(window, QPoint(0, text->height())).y();
            const int textRight = text->mapTo(window, QPoint(text->width(), 0)).x();
            EXPECT_GE(ok->mapTo(window, QPoint(0, 0)).y(), textBottom);
            EXPECT_NEAR(ok->mapTo(window, QPoint(ok->width(), 0)).x(), textRight, 1);
        }
        ok->click();
    });
    poll.start(20);
    QSignalSpy added(&dialog, &PreferencesDialog::newUserSettingsAdded);
    dialog.doUpdate();
    if (signals_ != nullptr) {
        *signals_ = static_cast<int>(added.count());
    }
    return shown;
}

using SettingsImportTest = FilterContextTest<>;

TEST_F(SettingsImportTest, NoPreviousFoldersOpenNoWindowAndMarkTheImport) {
    PreferencesDialog dialog;
    int emitted = -1;
    EXPECT_EQ(RunImport(dialog, &emitted), QString());
    EXPECT_EQ(emitted, 0);
    EXPECT_TRUE(Preferences().UserSettingsImported());
}

TEST_F(SettingsImportTest, TheFirstRunUpgradesAndTheSecondFindsNothingNew) {
    WriteFile(LegacyFolder("Emulsor") + "/a.f1s", OldPreset("Old Warm"));
    WriteFile(LegacyFolder("Emulsor") + "/b.f1s", OldPreset("Cool"));
    WriteFile(LegacyFolder("Emulsor") + "/c<b>x.f1s", OldPreset("Marked"));
    // The same name and category as a.f1s: skipped without a word.
    WriteFile(LegacyFolder("Emulsor") + "/d.f1s", OldPreset("Old Warm"));
    WriteFile(LegacyFolder("Emulsor") + "/notes.txt", "not a setting");
    WriteFile(LegacyFolder("Emulsor") + "/sub/nested.f1s", OldPreset("Nested"));
    WriteFile(LegacyFolder("Grain") + "/Fine Grain.f1s", OldPreset("Fine", "Grain"));
    WriteFile(LegacyFolder("Tone") + "/readme.f1s", "plain words, no setting");

    PreferencesDialog dialog;
    int emitted = 0;
    const QString first = RunImport(dialog, &emitted);
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(UsageCounters().value("ImportedSettings"), 3);
    EXPECT_EQ(first.count("Results for folder"), 3) << first.toStdString();
    EXPECT_EQ(first.toStdString(),
              "Results for folder \"Emulsor\": The following settings were automatically "
              "upgraded: a.f1s b.f1s c<b>x.f1s "
              "Results for folder \"Grain\": The following settings were automatically "
              "upgraded: Fine Grain.f1s "
              "Results for folder \"Tone\": The automated settings upgrader failed on the "
              "following settings: readme.f1s");

    // Main presets are filed by their upgraded category and name.
    const QStringList written = QDir(UserFolder() + "/Emulsor").entryList({"*.f1s"});
    EXPECT_EQ(written,
              (QStringList{"Classic - Upgraded__Cool.f1s", "Classic - Upgraded__Marked.f1s",
                           "Classic - Upgraded__Old Warm.f1s"}));
    // The section preset keeps its file name and is written for its section.
    QString name, category, description;
    EXPECT_TRUE(ReadSettingInfo(UserFolder() + "/Grain/Fine Grain.f1s", "Grain", name, category,
                                description));

    UsageCounters().clear();
    const QString second = RunImport(dialog, &emitted);
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(UsageCounters().value("ImportedSettings"), 0);
    EXPECT_EQ(second.count("No new settings were found."), 11) << second.toStdString();
    EXPECT_EQ(second.count("Results for folder"), 12);  // Tone's failure has its own heading
    EXPECT_TRUE(
        second.contains("Results for folder \"Tone\": The following settings could not "
                        "be upgraded: readme.f1s Results for folder \"Tone\": No new "
                        "settings were found."))
        << second.toStdString();
}

// Presets of the previous version named only in English, imported on a German and on a Japanese
// system: every one is filed under its English name, and the result window speaks the interface
// language (English where the product has no translation).
TEST_F(SettingsImportTest, PresetsNamedOnlyInEnglishAreAllImportedInAnyLanguage) {
    for (const bool japanese : {false, true}) {
        SCOPED_TRACE(japanese ? "ja_JP" : "de_DE");
        QDir(ServicesRoot() + "/home/Velmora").removeRecursively();
        Preferences().SetUserSettingsImported(false);
        for (const char* name : {"Cool", "Old Warm", "Pale"}) {
            WriteFile(LegacyFolder("Emulsor") + "/" + name + ".f1s", OldPreset(name));
        }
        std::unique_ptr<ScopedJapanese> inJapanese;
        if (japanese) {
            inJapanese = std::make_unique<ScopedJapanese>();
            ASSERT_TRUE(inJapanese->Loaded());
        } else {
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        }
        PreferencesDialog dialog;
        const QString shown = RunImport(dialog);
        const QString heading =
            QCoreApplication::translate("PreferencesDialog", "Results for folder \"%1\":")
                .arg("Emulsor");
        const QString upgraded = QCoreApplication::translate(
            "PreferencesDialog", "The following settings were automatically upgraded:");
        const QStringList written = QDir(UserFolder() + "/Emulsor").entryList({"*.f1s"});
        QStringList names;
        for (const QString& file : written) {
            QString name, category, description;
            EXPECT_TRUE(ReadSettingInfo(UserFolder() + "/Emulsor/" + file, "Emulsor", name,
                                        category, description));
            names.append(name);
        }
        inJapanese.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

        EXPECT_EQ(written,
                  (QStringList{"Classic__Cool.f1s", "Classic__Old Warm.f1s", "Classic__Pale.f1s"}));
        EXPECT_EQ(names, (QStringList{"Cool", "Old Warm", "Pale"}));
        EXPECT_TRUE(Preferences().UserSettingsImported());
        EXPECT_TRUE(shown.contains(heading + " " + upgraded + " Cool.f1s Old Warm.f1s Pale.f1s"))
            << shown.toStdString();
        EXPECT_EQ(heading.startsWith("Results for folder"), !japanese) << heading.toStdString();
        EXPECT_EQ(upgraded.startsWith("The following"), !japanese) << upgraded.toStdString();
    }
}

// A preset that cannot be written is listed as failed, and the import is not marked done, so
// that the next start tries it again.
TEST_F(SettingsImportTest, ARunThatDroppedAPresetIsNotMarkedDone) {
    WriteFile(LegacyFolder("Emulsor") + "/a.f1s", OldPreset("Old Warm"));
    WriteFile(LegacyFolder("Tone") + "/readme.f1s", "plain words, no setting");
    WriteFile(UserFolder() + "/Emulsor", "a file where the presets' folder belongs");
    PreferencesDialog dialog;
    const QString first = RunImport(dialog);
    EXPECT_TRUE(first.contains("failed on the following settings: a.f1s")) << first.toStdString();
    EXPECT_FALSE(Preferences().UserSettingsImported());

    QFile::remove(UserFolder() + "/Emulsor");
    const QString second = RunImport(dialog);
    EXPECT_TRUE(second.contains("automatically upgraded: a.f1s")) << second.toStdString();
    // A file that is no setting holds no preset to keep: it does not keep the import open.
    EXPECT_TRUE(second.contains("failed on the following settings: readme.f1s"));
    EXPECT_TRUE(Preferences().UserSettingsImported());
}

TEST_F(SettingsImportTest, MarkupInNamesIsShownAsText) {
    WriteFile(LegacyFolder("Tone") + "/<img src=x>.f1s", "no setting");
    PreferencesDialog dialog;
    const QString shown = RunImport(dialog);
    EXPECT_TRUE(shown.contains(": <img src=x>.f1s")) << shown.toStdString();
}

TEST_F(SettingsImportTest, ANameThatWouldLeaveTheTreeStaysInsideIt) {
    WriteFile(LegacyFolder("Emulsor") + "/x.f1s", OldPreset("../../../../escaped", "../.."));
    PreferencesDialog dialog;
    const QString shown = RunImport(dialog);
    EXPECT_TRUE(shown.contains("automatically upgraded: x.f1s")) << shown.toStdString();
    EXPECT_FALSE(QFile::exists(ServicesRoot() + "/escaped.f1s"));
    const QStringList written =
        QDir(UserFolder() + "/Emulsor").entryList({"*.f1s"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(written[0].contains('/'));
}

}  // namespace
