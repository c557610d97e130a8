#pragma once
// EditSettingsDlg: the modal "Preset Properties" dialog in which a preset is
// named, given an existing or a new category and described; and the two file
// helpers that go with it (the replace question and a deletion that reports
// its failure). Texts are translated in the context "EditSettingsDlg";
// message boxes go through the current prompt with the filter's short name as
// title. No preset may be given the category "Recently Used". GUI thread only.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTextEdit;
class QShowEvent;

class EditSettingsDlg : public QDialog {
    Q_OBJECT

public:
    EditSettingsDlg(QWidget* parent, const QString& name, const QString& category,
                    const QStringList& categories, const QString& description, bool showCategory);

    // The name as typed (not trimmed).
    QString Name() const;
    // The chosen existing category, the new one, or empty when neither
    // option is selected.
    QString Category() const;
    // The description's plain text, trimmed.
    QString Description() const;

public slots:
    void accept() override;
    void grabFocus();
    void newCategoryToggled(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QRadioButton* existingButton = nullptr;
    QRadioButton* newButton = nullptr;
    QComboBox* categoryBox = nullptr;
    QLineEdit* newCategoryEdit = nullptr;
    QLineEdit* nameEdit = nullptr;
    QTextEdit* descriptionEdit = nullptr;
    bool shownOnce = false;
    QWidget* parentWidget = nullptr;
    QString recentlyUsed;
};

// True when the file may be written: no file exists at the path, or the user
// answered Yes to replacing it (`name` is shown).
bool ConfirmReplaceFile(QWidget* parent, const QString& path, const QString& name);

// Removes the file; false (after a critical box naming the path) when a file
// exists there and cannot be removed. A missing file counts as deleted.
bool DeleteFileWithMessage(QWidget* parent, const QString& path);
