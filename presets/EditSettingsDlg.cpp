/*
 * Builds the preset properties form, chooses its starting category and checks the input before the
 * dialog may close with OK. The two radio buttons decide which category field is enabled and which
 * one Category() reads, so the constructor connects them before it checks one. accept() stands
 * between the OK button and QDialog::accept(): a refused input shows a message and leaves the
 * dialog open. The two free functions at the end share the dialog's translation context but none
 * of its state.
 */
#include "presets/EditSettingsDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "presets/PresetPrompts.h"

// The widgets belong to the dialog or the group box, and Qt deletes them with it. recentlyUsed
// holds the translated text, so the comparisons with it work on the name in the interface
// language.
EditSettingsDlg::EditSettingsDlg(QWidget* parent, const QString& name, const QString& category,
                                 const QStringList& categories, const QString& description,
                                 bool showCategory)
    : QDialog(parent), parentWidget(parent), recentlyUsed(tr("Recently Used")) {
    // The window type bits are replaced as a whole, then the help, minimize and maximize buttons
    // are taken away one by one.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    auto* nameLabel = new QLabel(tr("Preset Name:    "), this);
    nameEdit = new QLineEdit(name, this);
    nameEdit->setToolTip(tr("You can edit the preset name here."));
    auto* group = new QGroupBox(tr("Category"), this);
    group->setToolTip(
        tr("You can change the category using these controls. You can use one of "
           "the existing categories or create a new one."));
    existingButton = new QRadioButton(tr("Existing"), group);
    newButton = new QRadioButton(tr("New"), group);
    categoryBox = new QComboBox(group);
    newCategoryEdit = new QLineEdit(group);
    auto* descriptionLabel = new QLabel(tr("Description:     "), this);
    descriptionEdit = new QTextEdit(this);
    descriptionEdit->setPlainText(description);
    descriptionEdit->setMaximumHeight(70);
    descriptionEdit->setToolTip(
        tr("Enter the description of your preset here. It will be displayed as a tooltip\nwhen "
           "you hover your mouse over the preset."));
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    existingButton->setObjectName(QStringLiteral("existingButton"));
    newButton->setObjectName(QStringLiteral("newButton"));
    categoryBox->setObjectName(QStringLiteral("categoryBox"));
    newCategoryEdit->setObjectName(QStringLiteral("newCategoryEdit"));
    descriptionEdit->setObjectName(QStringLiteral("descriptionEdit"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setToolTip(tr("Close the dialog and apply changes"));
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setToolTip(tr("Close the dialog and discard changes"));

    auto* grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(nameEdit, 0, 2, 1, 3);
    grid->addWidget(group, 1, 0, 1, 5);
    grid->addWidget(descriptionLabel, 5, 0);
    grid->addWidget(descriptionEdit, 5, 2, 1, 3);
    auto* groupGrid = new QGridLayout(group);
    groupGrid->addWidget(existingButton, 1, 0);
    groupGrid->addWidget(categoryBox, 1, 1, 1, 3);
    groupGrid->addWidget(newButton, 2, 0);
    groupGrid->addWidget(newCategoryEdit, 2, 1, 1, 3);
    auto* buttonBox = new QVBoxLayout;
    buttonBox->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonBox);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &EditSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &EditSettingsDlg::reject);
    // Both buttons drive both fields because at first neither is checked: the initial setChecked()
    // fires toggled on that button alone, and it must set the enabled state by itself. On later
    // switches both fire and agree.
    connect(existingButton, &QRadioButton::toggled, categoryBox, &QComboBox::setEnabled);
    connect(existingButton, &QRadioButton::toggled, newCategoryEdit, &QLineEdit::setDisabled);
    connect(newButton, &QRadioButton::toggled, categoryBox, &QComboBox::setDisabled);
    connect(newButton, &QRadioButton::toggled, newCategoryEdit, &QLineEdit::setEnabled);
    connect(newButton, &QRadioButton::toggled, this, &EditSettingsDlg::newCategoryToggled);

    // The reserved category is left out, so it cannot be picked as an existing one.
    for (const QString& existing : categories) {
        if (existing != recentlyUsed) {
            categoryBox->addItem(existing);
        }
    }
    if (categories.isEmpty()) {
        categoryBox->setEnabled(false);
        existingButton->setEnabled(false);
    }

    // The match is exact in case: with "Nature" in the list, a category "nature" gives -1 and goes
    // to the New field.
    const int index = categoryBox->findText(category, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A preset without a category of its own gets a suggested new one. Each of the three branches
    // checks one button, so Category() has a source from the start.
    if (category.isEmpty() || category == recentlyUsed) {
        categoryBox->setCurrentIndex(0);
        newButton->setChecked(true);
        newCategoryEdit->setText(tr("My Presets"));
    } else if (index >= 0) {
        existingButton->setChecked(true);
        categoryBox->setCurrentIndex(index);
    } else {
        newButton->setChecked(true);
        newCategoryEdit->setText(category);
    }

    // Hiding the group does not empty it: Category() still returns the initial choice, and
    // accept() still checks it.
    if (!showCategory) {
        group->hide();
    }
    setWindowTitle(tr("Preset Properties"));
    // Checking newButton above moved the focus to the category field through newCategoryToggled,
    // so the name takes it back here. Selecting the text lets typing replace it.
    nameEdit->setFocus();
    nameEdit->selectAll();
    // Focus is asked for again after 10 ms, once the event loop runs. With the dialog as context
    // object, the call is dropped if the dialog is gone by then.
    QTimer::singleShot(10, this, &EditSettingsDlg::grabFocus);
}

QString EditSettingsDlg::Name() const {
    return nameEdit->text();
}

QString EditSettingsDlg::Category() const {
    if (existingButton->isChecked()) {
        return categoryBox->currentText();
    }
    if (newButton->isChecked()) {
        return newCategoryEdit->text();
    }
    return QString();
}

QString EditSettingsDlg::Description() const {
    // Leading and trailing blanks and line breaks are removed here, not in the field itself.
    return descriptionEdit->toPlainText().trimmed();
}

// Each check that fails returns before QDialog::accept(), so the dialog stays open with the input
// intact. The first failure is the one reported.
void EditSettingsDlg::accept() {
    const auto refuse = [](const QString& text) {
        AskPreset(UserPrompt::Icon::kCritical, text, UserPrompt::kOk, UserPrompt::kOk,
                  UserPrompt::Owner::kActiveWindow);
    };
    if (nameEdit->text().isEmpty()) {
        refuse(tr("The Name cannot be empty"));
        return;
    }
    if (newButton->isChecked() && newCategoryEdit->text().isEmpty()) {
        refuse(tr("The Category name cannot be empty"));
        return;
    }
    // Case is ignored, so "recently used" is refused as well as the exact spelling.
    if (newCategoryEdit->text().compare(recentlyUsed, Qt::CaseInsensitive) == 0) {
        refuse(QLatin1Char('"') + recentlyUsed + QStringLiteral("\" ") +
               tr("is a protected category and cannot be used."));
        return;
    }
    QDialog::accept();
}

void EditSettingsDlg::grabFocus() {
    activateWindow();
    nameEdit->setFocus();
}

void EditSettingsDlg::newCategoryToggled(bool on) {
    if (on) {
        newCategoryEdit->setFocus();
    }
}

void EditSettingsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Placement happens on the first show only, so a dialog hidden and shown again stays where the
    // user moved it.
    if (shownOnce) {
        return;
    }
    shownOnce = true;
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active != this) {
        const QRect frame = active->geometry();
        // Centred across the active window and one dialog height below its top. With that window
        // at left 100, top 50 and 800 wide, a dialog of 400 by 250 goes to x = (100 + 899) / 2 -
        // 200 = 299 and y = 300.
        move((frame.left() + frame.right()) / 2 - width() / 2, frame.top() + height());
    }
    if (event->spontaneous()) {
        activateWindow();
        nameEdit->setFocus();
    }
}

// Only asks; an existing file is left as it is, and replacing it is up to the caller. The class
// name is given as translation context because a free function has no tr() of its own.
bool ConfirmReplaceFile(QWidget* /*parent*/, const QString& path, const QString& name) {
    if (!QFileInfo::exists(path)) {
        return true;
    }
    return AskPresetYesNo(QApplication::translate("EditSettingsDlg",
                                                  " '%1' already exists. Would you like to "
                                                  "replace it? This operation cannot be undone")
                              .arg(name));
}

bool DeleteFileWithMessage(QWidget* /*parent*/, const QString& path) {
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone. The second test lets such
    // a link go on to be removed instead of counting as already deleted.
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    // For a symbolic link this removes the link, not its target.
    if (QFile::remove(path)) {
        return true;
    }
    AskPreset(UserPrompt::Icon::kCritical,
              QApplication::translate("EditSettingsDlg",
                                      "The file '%1' could not be deleted.\n Please make sure it "
                                      "is writable and that is not opened by another process.")
                  .arg(path),
              UserPrompt::kOk, UserPrompt::kOk);
    return false;
}
