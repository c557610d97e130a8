/*
 * Builds the save dialog in its constructor, fills the controls from Preferences, and lets signals
 * keep the controls, the JPEG row and the overwrite warning in step with one another. Pressing
 * Save stores the choices, copies them into options and works out the output paths; when some
 * exist already, the dialog stays open with a list and a second press accepts it. A later change
 * of folder, suffix or picture choice withdraws that warning, so the consent covers just the names
 * it was given for. The real target path lives in folder, while the line edit shows a shortened
 * form.
 */
#include "preview/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "controls/ControlText.h"
#include "model/GeneralFilter.h"
#include "preview/PreviewMessage.h"
#include "render/Renderer.h"
#include "system/Preferences.h"

namespace {

// Process-wide and empty at start, which selects the system dialog in AskFolder.
FolderQuestion g_question;

// Both routes report a cancelled question as empty text, which OnBrowseClicked relies on to keep
// the old folder.
QString AskFolder(QWidget* parent, const QString& title, const QString& start) {
    if (g_question) {
        return g_question(parent, title, start);
    }
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

// Looked up afresh at each use and null when there is no filter context, so callers must be ready
// to work without a source.
IHostAdapter* Source() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->HostAdapter() : nullptr;
}

// Judged by the name's ending alone, in either case: "A.JPG" counts, "a.jpe" does not. The file is
// not opened.
bool IsJpegPath(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
}

// On Windows "C:\Pics" becomes "C:/Pics/", while "C:/" stays as it is. Empty text turns into "/",
// so callers should pass a real folder.
QString WithTrailingSlash(QString folder) {
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

// The label starts without a parent; it gets one when the grid it is put in joins the dialog's
// layout.
QLabel* FormLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

}  // namespace

// The function stays in force for later dialogs until another call replaces it.
void SetFolderQuestionForTesting(FolderQuestion question) {
    g_question = std::move(question);
}

QString DefaultSaveFolder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Both paths are cleaned before the comparison, so a trailing slash does not hide that the
    // desktop location is the home folder itself.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir() &&
        QDir::cleanPath(desktop) != QDir::cleanPath(QDir::homePath())) {
        return WithTrailingSlash(desktop);
    }
    return WithTrailingSlash(QDir::homePath());
}

QString FolderForDisplay(const QString& folder) {
    QString shown = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // Only a leading home folder is hidden; the same letters later in the path stay.
    const QString home = QDir::cleanPath(QDir::homePath()) + QLatin1Char('/');
    // The prefix ends in a slash, so with home "/home/me" the folder "/home/me/Pics/" shows as
    // "Pics", but "/home/me2" and home itself show in full.
    if (shown.startsWith(home)) {
        shown = shown.mid(home.size());
    }
    return QDir::toNativeSeparators(shown);
}

SelectingFiles::SelectingFiles(int selectedCount, int totalCount, QWidget* parent)
    : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // Both buttons are children of this widget, so Qt's auto-exclusion pairs them with each other
    // and leaves the dialog's folder buttons out of it.
    selectedRadio = new QRadioButton(
        tr("%1 selected out of %2 pictures").arg(selectedCount).arg(totalCount), this);
    allRadio = new QRadioButton(tr("All %1 pictures").arg(totalCount), this);
    box->addWidget(selectedRadio);
    box->addWidget(allRadio);
    connect(allRadio, &QRadioButton::toggled, this, &SelectingFiles::toggled);
    connect(selectedRadio, &QRadioButton::toggled, this, &SelectingFiles::toggled);
}

// Switching the choice turns one button off and the other on, so the signal goes out twice.
// Receivers must bear repetition and read the buttons for the state.
void SelectingFiles::toggled(bool /*on*/) {
    emit SelectionToggled();
}

SaveDialog::SaveDialog(QWidget* parent, const QList<int>& selectedIds)
    : QDialog(parent), selection(selectedIds) {
    // The custom hint with a title alone drops the close button; the user leaves through the
    // buttons or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(PreviewFilterName() + tr(": Save To Folder"));

    IHostAdapter* source = Source();
    const QList<int> all = source != nullptr ? source->FileIds() : QList<int>();

    grid = new QGridLayout;
    grid->setVerticalSpacing(20);
    selectingFiles =
        new SelectingFiles(static_cast<int>(selection.size()), static_cast<int>(all.size()));
    // The counts alone decide. When they are equal there is nothing to choose, so the chooser is
    // hidden, yet it still exists because its buttons hold the setting that loading and saving
    // use.
    if (selection.size() != all.size()) {
        processingLabel = FormLabel(tr("Processing:"));
        grid->addWidget(processingLabel, 0, 0);
    } else {
        selectingFiles->hide();
    }
    grid->addWidget(selectingFiles, 0, 1);
    connect(selectingFiles, &SelectingFiles::SelectionToggled, this,
            &SaveDialog::OnSelectionToggled);

    grid->addWidget(FormLabel(tr("Folder:")), 2, 0);
    auto* folderBox = new QVBoxLayout;
    folderBox->setSpacing(10);
    sameFolderRadio = new QRadioButton(tr("Same folder as original image"));
    otherFolderRadio = new QRadioButton;
    otherFolderButton = new QPushButton(tr("Other Folder"));
    folderEdit = new QLineEdit;
    // Read-only because the text is the display form with the home folder cut off; typed text
    // could not be turned back into a path reliably.
    folderEdit->setReadOnly(true);
    folderEdit->setMinimumWidth(300);
    auto* otherRow = new QHBoxLayout;
    otherRow->addWidget(otherFolderRadio);
    otherRow->addWidget(otherFolderButton);
    otherRow->addWidget(folderEdit);
    folderBox->addWidget(sameFolderRadio);
    folderBox->addLayout(otherRow);
    grid->addLayout(folderBox, 2, 1);
    // An explicit group keeps the two folder buttons exclusive whatever widgets they end up in.
    folderGroup.setExclusive(true);
    folderGroup.addButton(sameFolderRadio);
    folderGroup.addButton(otherFolderRadio);
    connect(sameFolderRadio, &QRadioButton::toggled, this, &SaveDialog::OnRadioButtonToggled);
    connect(otherFolderRadio, &QRadioButton::toggled, this, &SaveDialog::OnRadioButtonToggled);
    connect(otherFolderButton, &QPushButton::clicked, this, &SaveDialog::OnBrowseClicked);

    grid->addWidget(FormLabel(tr("Suffix:")), 3, 0);
    auto* suffixBox = new QVBoxLayout;
    suffixEdit = new QLineEdit;
    exampleLabel = new QLabel;
    suffixBox->addWidget(suffixEdit);
    suffixBox->addWidget(exampleLabel);
    grid->addLayout(suffixBox, 3, 1);
    connect(suffixEdit, &QLineEdit::textChanged, this, &SaveDialog::OnSuffixChanged);

    jpegRow = new QWidget;
    auto* jpegBox = new QHBoxLayout(jpegRow);
    jpegBox->setContentsMargins(0, 0, 0, 0);
    auto* low = new QLabel(tr("JPEG Quality: Low"));
    auto* high = new QLabel(tr("High"));
    jpegSlider = new QSlider(Qt::Horizontal);
    // The range has to be set before the stored level is loaded below, since the slider clamps
    // values to its current range.
    jpegSlider->setRange(0, 100);
    jpegSlider->setTickInterval(10);
    jpegSlider->setTickPosition(QSlider::TicksBelow);
    const QString jpegTip =
        tr("JPEG Compression Level: left for high compression, right for high quality ");
    for (QWidget* w : {static_cast<QWidget*>(low), static_cast<QWidget*>(jpegSlider),
                       static_cast<QWidget*>(high)}) {
        w->setToolTip(jpegTip);
    }
    jpegBox->addWidget(low);
    jpegBox->addSpacing(5);
    jpegBox->addWidget(jpegSlider);
    jpegBox->addSpacing(5);
    jpegBox->addWidget(high);
    grid->addWidget(jpegRow, 5, 0, 1, 2);

    overwriteWidget = new QWidget;
    auto* overwriteBox = new QVBoxLayout(overwriteWidget);
    overwriteBox->setContentsMargins(0, 0, 0, 0);
    overwriteLabel =
        new QLabel(tr("The following files will be overwritten. Click Continue to proceed."));
    overwriteLabel->setStyleSheet(
        MakeFontSizeStyleSheet(QStringLiteral("QLabel"), 12, QStringLiteral("color: red;")));
    overwriteList = new QListWidget;
    overwriteList->setObjectName(QStringLiteral("saveOverwriteList"));
    overwriteList->setFixedHeight(100);
    overwriteBox->addWidget(overwriteLabel);
    overwriteBox->addWidget(overwriteList);
    // Hidden explicitly, so showing the dialog does not bring it up; OnSaveClicked does that when
    // needed.
    overwriteWidget->hide();
    grid->addWidget(overwriteWidget, 6, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    saveButton = new QPushButton(tr("Save"));
    // Enter presses this button, also while it reads "Continue".
    saveButton->setDefault(true);
    saveButton->setObjectName(QStringLiteral("mainOKButton"));
    cancelButton = new QPushButton(tr("Cancel"));
    const QString buttonSheet =
        MakeFontSizeStyleSheet(QStringLiteral("QPushButton"), 14, QString());
    saveButton->setStyleSheet(buttonSheet);
    cancelButton->setStyleSheet(buttonSheet);
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addSpacing(6);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 7, 1, Qt::AlignRight);
    connect(saveButton, &QPushButton::clicked, this, &SaveDialog::OnSaveClicked);
    connect(cancelButton, &QPushButton::clicked, this, &SaveDialog::OnCancelClicked);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(10);
    auto* heading = new QLabel(tr("Save to Folder"));
    heading->setStyleSheet(
        MakeFontSizeStyleSheet(QStringLiteral("QLabel"), 36, QStringLiteral("font-weight:bold;")));
    heading->setAlignment(Qt::AlignCenter);
    outer->addWidget(heading);
    outer->addLayout(grid);
    // The dialog keeps to its size hint, so it grows and shrinks as the overwrite list and the
    // JPEG row come and go, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Both flags must be known before the radio buttons are set below, because that already runs
    // UpdateJpegRow through the toggled signals.
    for (int id : selection) {
        if (source != nullptr && IsJpegPath(source->FilePath(id))) {
            selectionHasJpeg = true;
        }
    }
    // Without a source this list is empty, so the unguarded call in the loop is not reached.
    for (int id : all) {
        if (IsJpegPath(source->FilePath(id))) {
            anyHasJpeg = true;
        }
    }

    const Preferences preferences;
    const QString filter = PreviewFilterName();
    jpegSlider->setValue(preferences.JpegCompressionLevel());
    if (preferences.ProcessSelection(filter)) {
        selectingFiles->selectedRadio->setChecked(true);
    } else {
        selectingFiles->allRadio->setChecked(true);
    }
    const bool same = preferences.SaveToOriginalFolder(filter);
    sameFolderRadio->setChecked(same);
    otherFolderRadio->setChecked(!same);
    folder = preferences.SaveFolder(filter, DefaultSaveFolder());
    suffixEdit->setText(preferences.SaveFileSuffix(filter, tr("-") + filter));
    // Called directly because setText sends no signal when the stored suffix is empty like the
    // fresh edit, and the example would then stay blank.
    OnSuffixChanged(suffixEdit->text());
    OnRadioButtonToggled(same);
    folderEdit->setText(FolderForDisplay(folder));
    UpdateJpegRow();
}

// The row follows the pictures that would be processed: with one PNG selected among JPEGs it is
// hidden for the selection and shown for all.
void SaveDialog::UpdateJpegRow() {
    jpegRow->setVisible(selectingFiles->allRadio->isChecked() ? anyHasJpeg : selectionHasJpeg);
}

// Puts Save back to its first stage. It does nothing unless a warning is up, so handlers may call
// it freely, also during construction.
void SaveDialog::ResetOverwriteWarning() {
    if (overwriteWarned) {
        overwriteWarned = false;
        saveButton->setText(tr("Save"));
        overwriteWidget->hide();
    }
}

// Runs for both presses. The settings are stored before the overwrite check, so they are kept even
// if the user then cancels at the warning.
void SaveDialog::OnSaveClicked(bool /*checked*/) {
    Preferences preferences;
    const QString filter = PreviewFilterName();
    preferences.SetJpegCompressionLevel(jpegSlider->value());
    preferences.SetProcessSelection(filter, !selectingFiles->allRadio->isChecked());
    preferences.SetSaveToOriginalFolder(filter, sameFolderRadio->isChecked());
    preferences.SetSaveFolder(filter, folder);
    preferences.SetSaveFileSuffix(filter, suffixEdit->text());

    options.saveToOriginalFolder = sameFolderRadio->isChecked();
    options.processAll = selectingFiles->allRadio->isChecked();
    options.folder = folder;
    options.suffix = suffixEdit->text();

    IHostAdapter* source = Source();
    // Without a source, processing all gives an empty list, nothing can clash and the dialog is
    // accepted at once.
    const QList<int> ids =
        options.processAll ? (source != nullptr ? source->FileIds() : QList<int>()) : selection;
    // Cleared first, since an earlier press may have filled it.
    overwriteList->clear();
    for (int id : ids) {
        const QString path = source != nullptr ? source->FilePath(id) : QString();
        if (path.isEmpty()) {
            continue;
        }
        // The folder argument is empty when saving beside the originals; otherwise all outputs go
        // to the chosen folder.
        const QString output = OutputPathForFolder(
            path, options.saveToOriginalFolder ? QString() : folder, options.suffix);
        if (QFileInfo::exists(output)) {
            overwriteList->addItem(output);
        }
    }
    // If two of five outputs exist, the first press lists those two and returns with the dialog
    // open; the second finds overwriteWarned set and accepts. With no clash the first press
    // accepts.
    if (overwriteList->count() == 0 || overwriteWarned) {
        accept();
        return;
    }
    overwriteWidget->show();
    overwriteWarned = true;
    saveButton->setText(tr("Continue"));
}

// Two buttons share this slot, so the argument does not tell which is on; the state is read from
// sameFolderRadio.
void SaveDialog::OnRadioButtonToggled(bool /*checked*/) {
    folderEdit->setEnabled(!sameFolderRadio->isChecked());
    ResetOverwriteWarning();
}

void SaveDialog::OnBrowseClicked(bool /*checked*/) {
    // Set before asking, so cancelling the question leaves the other folder chosen with its
    // previous path.
    otherFolderRadio->setChecked(true);
    const QString answer = AskFolder(this, tr("Browse For Folder"), folder);
    if (answer.isEmpty()) {
        return;
    }
    folder = WithTrailingSlash(answer);
    folderEdit->setText(FolderForDisplay(folder));
    // Needed here as well: if the radio button was already on, no toggled signal has withdrawn the
    // warning.
    ResetOverwriteWarning();
}

void SaveDialog::OnCancelClicked(bool /*checked*/) {
    reject();
}

// The suffix goes between base name and extension, so "-Soft" shows "Photo-Soft.jpg".
void SaveDialog::OnSuffixChanged(const QString& text) {
    exampleLabel->setText(tr("Example: Photo%1.jpg").arg(text));
    ResetOverwriteWarning();
}

void SaveDialog::OnSelectionToggled() {
    UpdateJpegRow();
    ResetOverwriteWarning();
}
