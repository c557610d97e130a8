#pragma once
// SaveDialog: what standalone OK asks before rendering to disk: all open images or the ones
// selected in the strip, beside the originals or in one folder, the file-name suffix and the JPEG
// quality. It remembers the choices per filter (stored only by Save), warns once in red before
// existing files would be overwritten (Save then reads "Continue"), and on acceptance leaves the
// choices in Options().
//
// The folder question goes through a replaceable function so that tests never block.
// GUI thread only.

#include <QButtonGroup>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;

struct SaveToFolderOptions {
    bool processAll = false;
    bool saveToOriginalFolder = false;
    QString folder;
    QString suffix;
};

// The all-or-selected chooser.
class SelectingFiles : public QWidget {
    Q_OBJECT

public:
    SelectingFiles(int selectedCount, int totalCount, QWidget* parent = nullptr);

    QRadioButton* allRadio = nullptr;
    QRadioButton* selectedRadio = nullptr;

signals:
    void SelectionToggled();

public slots:
    void toggled(bool on);
};

// Asks for a folder (directories only); the empty text when the user cancelled.
using FolderQuestion =
    std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
// Replaces the system folder dialog (an empty function puts it back).
void SetFolderQuestionForTesting(FolderQuestion question);

// The folder a first save offers: the desktop folder when it exists, else home; forward slashes
// and a trailing "/".
QString DefaultSaveFolder();
// A folder as the dialog shows it: cleaned, a leading home folder hidden, native separators.
QString FolderForDisplay(const QString& folder);

class SaveDialog : public QDialog {
    Q_OBJECT

public:
    SaveDialog(QWidget* parent, const QList<int>& selectedIds);

    const SaveToFolderOptions& Options() const { return options; }

    QLineEdit* folderEdit = nullptr;
    QLineEdit* suffixEdit = nullptr;
    QRadioButton* sameFolderRadio = nullptr;
    QRadioButton* otherFolderRadio = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* otherFolderButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QString folder;
    QGridLayout* grid = nullptr;
    QLabel* exampleLabel = nullptr;
    QSlider* jpegSlider = nullptr;
    QList<int> selection;
    SelectingFiles* selectingFiles = nullptr;
    QWidget* overwriteWidget = nullptr;
    QLabel* overwriteLabel = nullptr;
    QListWidget* overwriteList = nullptr;
    bool selectionHasJpeg = false;
    bool anyHasJpeg = false;
    QWidget* jpegRow = nullptr;
    SaveToFolderOptions options;
    bool overwriteWarned = false;

public slots:
    void OnSaveClicked(bool checked);
    void OnRadioButtonToggled(bool checked);
    void OnBrowseClicked(bool checked);
    void OnCancelClicked(bool checked);
    void OnSuffixChanged(const QString& text);
    void OnSelectionToggled();

private:
    QButtonGroup folderGroup;
    QLabel* processingLabel = nullptr;

    void ResetOverwriteWarning();
    void UpdateJpegRow();
};
