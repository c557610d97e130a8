// The save-to-folder dialog: the chooser's texts, the JPEG row, the overwrite warning, what Save
// and Cancel store, and how folders are shown.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "PreviewTestSupport.h"
#include "preview/SaveDialog.h"

namespace {

// Swaps the opened picture's own file list for five empty files in a folder of the test. Their
// order fixes what the ids mean: ids[0] is a.tif, ids[1] the only JPEG and ids[2] is c.tif. The
// tests hand the dialog some of these ids as the selection and read its widgets directly, without
// running it modally.
class SaveDialogTest : public PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        Open(MakePhotoImage(60, 40));
        // Without this the entries Open brought along would be counted too, and the texts could
        // not say 5.
        source->RemoveFiles(source->FileIds());
        for (const char* name : {"a.tif", "b.jpg", "c.tif", "d.tif", "e.tif"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            // Opening for writing creates the file, and the temporary QFile closes it at the end
            // of the statement.
            QFile(path).open(QIODevice::WriteOnly);
            source->AddFiles({path});
        }
        ids = source->FileIds();
    }
    void TearDown() override {
        // The overwrite test installs a handler that captures the fixture, so it must be gone
        // before the fixture is.
        SetFolderQuestionForTesting(nullptr);
        PreviewFixture::TearDown();
    }

    QTemporaryDir dir;
    QList<int> ids;
};

TEST_F(SaveDialogTest, TheChooserCountsTheSelectionAndTheJpegRowFollowsIt) {
    // a.tif and c.tif: two of five, and neither is a JPEG, so switching between the radio buttons
    // also switches the JPEG row.
    SaveDialog dialog(nullptr, {ids[0], ids[2]});
    EXPECT_EQ(dialog.selectingFiles->selectedRadio->text(), "2 selected out of 5 pictures");
    EXPECT_EQ(dialog.selectingFiles->allRadio->text(), "All 5 pictures");
    EXPECT_FALSE(dialog.selectingFiles->isHidden());
    EXPECT_TRUE(dialog.selectingFiles->allRadio->isChecked());
    EXPECT_FALSE(dialog.jpegRow->isHidden()) << "b.jpg is among all images";
    dialog.selectingFiles->selectedRadio->setChecked(true);
    EXPECT_TRUE(dialog.jpegRow->isHidden()) << "no JPEG in the selection";
    EXPECT_EQ(dialog.jpegSlider->value(), 80);
    EXPECT_EQ(dialog.windowTitle(), "Emulsor: Save To Folder");
    EXPECT_EQ(dialog.suffixEdit->text(), "-Emulsor");
    dialog.suffixEdit->setText("-x");
    EXPECT_EQ(dialog.exampleLabel->text(), "Example: Photo-x.jpg");

    // With every picture selected both choices would mean the same, so the chooser is hidden.
    SaveDialog everything(nullptr, ids);
    EXPECT_TRUE(everything.selectingFiles->isHidden());
}

TEST_F(SaveDialogTest, AnExistingOutputIsListedOnceBeforeContinuing) {
    SetFolderQuestionForTesting([this](QWidget*, const QString& title, const QString&) {
        EXPECT_EQ(title, "Browse For Folder");
        return dir.path();
    });
    // This is the name c.tif gets with the default suffix, in the folder the handler answers with,
    // so exactly one output collides.
    QFile(dir.filePath("c-Emulsor.tif")).open(QIODevice::WriteOnly);
    SaveDialog dialog(nullptr, {ids[2]});
    // The dialog starts on all pictures; this choice is what later makes processAll false and the
    // stored "Process Selection" true.
    dialog.selectingFiles->selectedRadio->setChecked(true);
    dialog.OnBrowseClicked(false);
    EXPECT_TRUE(dialog.otherFolderRadio->isChecked());
    EXPECT_EQ(dialog.folder, QDir::fromNativeSeparators(dir.path()) + "/");

    dialog.saveButton->click();
    EXPECT_EQ(dialog.result(), 0) << "still open";
    EXPECT_FALSE(dialog.overwriteWidget->isHidden());
    ASSERT_EQ(dialog.overwriteList->count(), 1);
    EXPECT_EQ(dialog.overwriteList->item(0)->text(), dir.filePath("c-Emulsor.tif"));
    EXPECT_EQ(dialog.saveButton->text(), "Continue");
    EXPECT_TRUE(dialog.overwriteLabel->styleSheet().contains("color: red;"));

    // A changed suffix means other output names, so the warning no longer applies and the button
    // goes back from Continue to Save.
    dialog.suffixEdit->setText("-y");
    EXPECT_EQ(dialog.saveButton->text(), "Save");
    EXPECT_TRUE(dialog.overwriteWidget->isHidden());
    dialog.suffixEdit->setText("-Emulsor");
    // Two clicks are needed: withdrawing the warning also withdrew the consent, so the first click
    // lists the file again and the second one accepts.
    dialog.saveButton->click();
    dialog.saveButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Options().processAll);
    EXPECT_FALSE(dialog.Options().saveToOriginalFolder);
    EXPECT_EQ(dialog.Options().suffix, "-Emulsor");
    const std::unique_ptr<QSettings> settings = TestStore();
    EXPECT_TRUE(settings->value("FilterDialog/Emulsor/Process Selection").toBool());
    EXPECT_EQ(settings->value("FilterDialog/Emulsor/Save Folder").toString(), dialog.folder);
    EXPECT_EQ(settings->value("JPEG Compression Level").toInt(), 80);
}

TEST_F(SaveDialogTest, CancelAndACancelledFolderQuestionStoreNothing) {
    // A null string is how a cancelled question answers; the dialog must keep its folder and not
    // take the empty one.
    SetFolderQuestionForTesting([](QWidget*, const QString&, const QString&) { return QString(); });
    SaveDialog dialog(nullptr, {ids[0]});
    const QString before = dialog.folder;
    dialog.OnBrowseClicked(false);
    EXPECT_EQ(dialog.folder, before);
    dialog.jpegSlider->setValue(20);
    dialog.cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // No key at all may exist, so opening the dialog, asking for a folder and moving the slider
    // must not write either, not only Cancel.
    EXPECT_TRUE(TestStore()->allKeys().isEmpty());
}

TEST(SaveFolderDisplay, OnlyALeadingHomeFolderIsHidden) {
    const QString home = QDir::homePath();
    EXPECT_EQ(FolderForDisplay(home + "/Desktop/"), "Desktop");
    // Here the home path stands in the middle, so it has to stay; only the slash at the end goes.
    EXPECT_EQ(FolderForDisplay("/data" + home + "/x/"),
              QDir::toNativeSeparators("/data" + home + "/x"));
    EXPECT_EQ(FolderForDisplay("/srv/photos/./out/"), "/srv/photos/out");
    const QString fallback = DefaultSaveFolder();
    EXPECT_TRUE(fallback.endsWith('/'));
    EXPECT_TRUE(QFileInfo(fallback).isDir());
}

}  // namespace
