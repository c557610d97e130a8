// Saving, renaming and deleting the user's own section presets.
//
// A new or renamed preset file is written completely before anything is removed, and the old
// file goes only once the new one is in place and only when it is another file; a failed write
// is reported and leaves the files and the reference as they were.

#include <QDialog>
#include <QFileInfo>

#include "controls/ParameterControl.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/PresetNaming.h"
#include "model/SettingFile.h"
#include "model/SettingsFolders.h"
#include "presets/EditSettingsDlg.h"
#include "presets/PresetPrompts.h"
#include "sectionpresets/PresetGroupbox.h"
#include "system/SystemServices.h"

namespace {

struct PresetTexts {
    QString name;
    QString category;
    QString description;
};

// Runs the properties dialog and, when its file exists, the replace question: the target path in
// the folder, or empty when the user stopped.
QString AskForTarget(QWidget* parent, const QString& folder, const QStringList& categories,
                     PresetTexts& texts, QString& fileName) {
    EditSettingsDlg dialog(parent, texts.name, texts.category, categories, texts.description, true);
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    texts.name = dialog.Name();
    texts.category = dialog.Category();
    texts.description = dialog.Description();
    fileName = MakeSettingFileName(texts.category, texts.name);
    const QString path = ResolveInsideFolder(folder, fileName);
    return !path.isEmpty() && ConfirmReplaceFile(parent, path, texts.name) ? path : QString();
}

// Only the user interface language's texts.
void SetPresetTexts(ParameterSet& set, const PresetTexts& texts) {
    const QString locale = SystemUiLanguage();
    set.insert(Key::SEls, QVariantMap{{locale, texts.name}});
    set.insert(Key::SElc, QVariantMap{{locale, texts.category}});
    set.insert(Key::SEld, QVariantMap{{locale, texts.description}});
}

}  // namespace

bool PresetGroupbox::WritePreset(const QString& path, const ParameterSet& set) {
    if (!path.isEmpty() && SaveSettingFile(path, set, m_groupFolder)) {
        return true;
    }
    AskPreset(UserPrompt::Icon::kCritical, tr("The file could not be written."), UserPrompt::kOk,
              UserPrompt::kOk);
    return false;
}

void PresetGroupbox::SavePresetSelected() {
    GeneralFilter* context = GeneralFilter::Instance();
    if (context == nullptr || m_userSectionRoot.isEmpty()) {
        return;
    }
    const ParameterSet current = context->CurrentParameters();
    PresetTexts texts{m_currentReference.Name(), m_currentReference.Category(), QString()};
    if (texts.name == tr("Custom")) {
        texts.name = tr("New Setting");
    }
    QString fileName;
    const QString path = AskForTarget(this, UserFolderPath(), UserCategories(), texts, fileName);
    if (path.isEmpty()) {
        return;
    }
    ParameterSet preset = EmptySettingsRecord();
    SetPresetTexts(preset, texts);
    for (const ParameterControl* control : m_memberControls) {
        for (const int key : control->Keys()) {
            preset.insert(key, current.value(key));
        }
    }
    // The file replaces an existing one only once it is written completely.
    if (!WritePreset(path, preset)) {
        return;
    }
    m_currentReference.Set(PresetDescriptor::kUser, m_groupFolder, texts.name, texts.category,
                           fileName.chopped(4));
    BuildPresetMenu();
    EmitReference();
}

void PresetGroupbox::RenamePresetSelected() {
    const QString oldPath = m_currentReference.FilePath();
    if (oldPath.isEmpty() || m_userSectionRoot.isEmpty()) {
        return;  // the reference names no file of the group's folder
    }
    PresetTexts texts{m_currentReference.Name(), m_currentReference.Category(), QString()};
    ParameterSet preset = EmptySettingsRecord();
    if (!ReadSettingFile(oldPath, preset)) {
        // Renaming would replace the preset by one without values.
        AskPreset(UserPrompt::Icon::kCritical,
                  tr("The preset '%1' could not be read.").arg(QFileInfo(oldPath).fileName()),
                  UserPrompt::kOk, UserPrompt::kOk);
        return;
    }
    texts.description = preset.value(Key::SEld).toMap().value(SystemUiLanguage()).toString();
    QString fileName;
    const QString path = AskForTarget(this, UserFolderPath(), UserCategories(), texts, fileName);
    if (path.isEmpty()) {
        return;
    }
    SetPresetTexts(preset, texts);
    if (!WritePreset(path, preset)) {
        return;
    }
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(oldPath).absoluteFilePath()) {
        // A failure is shown; both files then remain.
        DeleteFileWithMessage(this, oldPath);
    }
    m_currentReference.Set(PresetDescriptor::kUser, m_groupFolder, texts.name, texts.category,
                           fileName.chopped(4));
    BuildPresetMenu();
}

void PresetGroupbox::DeletePresetSelected() {
    const QString path = m_currentReference.FilePath();
    if (path.isEmpty()) {
        return;  // the reference names no file of the group's folder
    }
    const QString name = m_currentReference.Name();
    if (!AskPresetYesNo(tr("Are you sure you want to delete '") + name +
                        tr("'? This operation cannot be undone"))) {
        return;
    }
    if (!DeleteFileWithMessage(this, path)) {
        return;
    }
    if (m_currentReference.kind() != PresetDescriptor::kCustom) {
        m_currentReference.setPreviousKind(m_currentReference.kind());
        m_currentReference.setPreviousShownName(m_currentReference.shownName());
    }
    m_currentReference.setKind(PresetDescriptor::kCustom);
    m_currentReference.setShownName(tr("Custom"));
    m_currentReference.setCategory(QString());
    m_currentReference.setFileName(QStringLiteral("Custom"));
    BuildPresetMenu();
}
