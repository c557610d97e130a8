// The import of the previous major version's user settings: main presets are upgraded to the
// current parameter set and filed under their upgraded name and category, section presets keep
// their file names in their category's folder. Existing files are never replaced; every file
// written is checked to lie inside the user settings tree.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <functional>

#include "app/MessageBoxPrompt.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/ParameterSet.h"
#include "model/PresetNaming.h"
#include "model/SettingFile.h"
#include "services/PreferencesDialog.h"
#include "system/Preferences.h"
#include "system/SystemServices.h"
#include "system/UsageValues.h"

namespace {

// The result texts are marked with QT_TRANSLATE_NOOP in the dialog's context, so that the
// translation tools see them, and translated here.
QString Large(const char* text) {
    return QStringLiteral("<p style=\"font-size : large;\">") +
           QCoreApplication::translate("PreferencesDialog", text) + QStringLiteral("</p>");
}

// The list entry of one file; names are shown as text, never as markup.
QString Entry(const QString& fileName) {
    return QLatin1Char(' ') + fileName.toHtmlEscaped() + QStringLiteral("<br>");
}

// True when `path` lies strictly inside `root`.
bool LiesInside(const QString& root, const QString& path) {
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString cleanPath = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    return cleanPath.startsWith(cleanRoot + QLatin1Char('/'));
}

// The "*.f1s" files directly in the folder, in file-name order; none when it is missing.
QFileInfoList SourceFiles(const QString& folder) {
    return QDir(folder).entryInfoList({QStringLiteral("*.f1s")}, QDir::Files | QDir::Hidden,
                                      QDir::Name);
}

void AppendFolderBlock(QString& result, const QString& folder, bool already, const QString& failed,
                       const QString& succeeded) {
    const QString heading =
        Large(QT_TRANSLATE_NOOP("PreferencesDialog", "Results for folder \"%1\":"))
            .arg(folder.toHtmlEscaped());
    if (!failed.isEmpty()) {
        result += heading;
        result += (already ? Large(QT_TRANSLATE_NOOP("PreferencesDialog",
                                                     "The following settings could not be "
                                                     "upgraded:"))
                           : Large(QT_TRANSLATE_NOOP("PreferencesDialog",
                                                     "The automated settings upgrader failed on "
                                                     "the following settings:"))) +
                  QStringLiteral("<br>") + failed + QStringLiteral("<br>");
    }
    if (!succeeded.isEmpty()) {
        result += heading;
        result += (already ? Large(QT_TRANSLATE_NOOP("PreferencesDialog",
                                                     "The following settings were upgraded "
                                                     "successfully:"))
                           : Large(QT_TRANSLATE_NOOP("PreferencesDialog",
                                                     "The following settings were "
                                                     "automatically upgraded:"))) +
                  QStringLiteral("<br>") + succeeded + QStringLiteral("<br>");
    } else if (already) {
        result +=
            heading + Large(QT_TRANSLATE_NOOP("PreferencesDialog", "No new settings were found."));
    }
}

// Refused: the reader did not take the file as a setting, so there is no preset to keep.
// Failed: a preset that could not be read from disk or written; a later run tries it again.
enum class Outcome { Written, Refused, Failed, Skipped };

// Writes the upgraded set to the target unless a file is already there.
Outcome WriteTarget(const QString& root, const QString& target, const ParameterSet& params,
                    const QString& filterName) {
    if (!LiesInside(root, target)) {
        return Outcome::Failed;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        return Outcome::Failed;
    }
    if (QFileInfo::exists(target)) {
        return Outcome::Skipped;
    }
    return SaveSettingFile(target, params, filterName) ? Outcome::Written : Outcome::Failed;
}

bool ReadText(const QFileInfo& file, QString& text) {
    QFile source(file.filePath());
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    text = QString::fromUtf8(source.readAll());
    return true;
}

}  // namespace

namespace {

// Reads one source text into a set and names its target; false when the reader refused it.
using Upgrader = std::function<bool(const QFileInfo& file, const QString& text,
                                    ParameterSet& params, QString& target)>;

// The loop both workers share: every "*.f1s" file of the legacy folder `name` is read, upgraded
// and written unless its target exists; the folder's block goes to `result`. `targetFolder` is
// made for every file; `filterName` names the written files' filter; `counted` adds each
// reported file to the usage counter "ImportedSettings"; `dropped` is set when a preset was
// neither written nor already there.
bool ImportFolder(const QString& name, const QString& targetFolder, const QString& filterName,
                  bool counted, const Upgrader& upgrade, QString& result, bool* dropped) {
    GeneralFilter* context = GeneralFilter::Instance();
    if (context == nullptr) {
        return false;
    }
    const bool already = Preferences().UserSettingsImported();
    const QString root = context->UserSettingsFolder();
    QString failed;
    QString succeeded;
    for (const QFileInfo& file : SourceFiles(context->GetFilter()->LegacySettingsPath(name))) {
        QDir().mkpath(root + QLatin1Char('/') + targetFolder);
        QString text;
        ParameterSet params;
        QString target;
        Outcome outcome = Outcome::Failed;
        if (ReadText(file, text)) {
            outcome = upgrade(file, text, params, target)
                          ? WriteTarget(root, target, params, filterName)
                          : Outcome::Refused;
        }
        if (outcome == Outcome::Skipped) {
            continue;
        }
        if (outcome == Outcome::Failed && dropped != nullptr) {
            *dropped = true;
        }
        (outcome == Outcome::Written ? succeeded : failed) += Entry(file.fileName());
        if (counted) {
            ++UsageCounters()[QStringLiteral("ImportedSettings")];
        }
    }
    AppendFolderBlock(result, name, already, failed, succeeded);
    return !succeeded.isEmpty();
}

}  // namespace

bool ImportPreviousUserSettings(QWidget* /*parent*/, const QString& name, QString& result,
                                bool* dropped) {
    GeneralFilter* context = GeneralFilter::Instance();
    if (context == nullptr) {
        return false;
    }
    const std::shared_ptr<Filter> filter = context->GetFilter();
    const QString filterName = filter->FilterName();
    const QString root = context->UserSettingsFolder();
    ParameterSet defaults = EmptySettingsRecord();
    filter->FillDefaultParameters(defaults);
    const auto upgrade = [&](const QFileInfo&, const QString& text, ParameterSet& params,
                             QString& target) {
        params = defaults;
        QString errors;
        const bool ok = filter->ReadSettingXml(text, params, errors);
        filter->UpgradeSettings(params);
        // Named as the catalogue will show it: the interface language, else English, else the
        // first language the file names.
        ParameterSet naming = params;
        SelectLocalizedSettingText(naming);
        target = MakeSettingPath(naming.value(Key::SEca).toString(),
                                 naming.value(Key::SEna).toString(), root, filterName, name, false);
        return ok;
    };
    return ImportFolder(name, filterName, filterName, true, upgrade, result, dropped);
}

bool ImportSettingsFromFolder(QWidget* /*parent*/, const QString& category, QString& result,
                              bool* dropped) {
    GeneralFilter* context = GeneralFilter::Instance();
    if (context == nullptr) {
        return false;
    }
    const std::shared_ptr<Filter> filter = context->GetFilter();
    const QString folder = context->UserSettingsFolder() + QLatin1Char('/') + category;
    const auto upgrade = [&](const QFileInfo& file, const QString& text, ParameterSet& params,
                             QString& target) {
        params = EmptySettingsRecord();
        ParameterSet current = EmptySettingsRecord();
        ReadSettingString(text, current);  // the current format first; its answer is not used
        QString errors;
        const bool ok = filter->ReadSetting(text, params, errors);
        filter->UpgradeSettings(params);
        target = folder + QLatin1Char('/') + file.fileName();
        return ok;
    };
    return ImportFolder(category, category, category, false, upgrade, result, dropped);
}

void PreferencesDialog::doUpdate() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString result;
    bool written = false;
    bool dropped = false;
    if (GeneralFilter* context = GeneralFilter::Instance()) {
        const std::shared_ptr<Filter> filter = context->GetFilter();
        for (const QString& name : filter->CompatibleFilterNames()) {
            written = ImportPreviousUserSettings(this, name, result, &dropped) || written;
        }
        for (const QString& category : filter->SettingCategories()) {
            written = ImportSettingsFromFolder(this, category, result, &dropped) || written;
        }
    }
    // A run that left presets behind is not done: the next start tries them again.
    if (!dropped) {
        Preferences preferences;
        preferences.SetUserSettingsImported(true);
        preferences.Sync();
    }
    QApplication::restoreOverrideCursor();

    if (!result.isEmpty()) {
        // The automatic import runs on a dialog that is never shown: its window opens over the
        // dialog's own parent, the editor window.
        QWidget* owner = isVisible() || parentWidget() == nullptr ? this : parentWidget();
        QDialog window(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                  Qt::CustomizeWindowHint);
        QString title = QStringLiteral("Emulsor");
        if (GeneralFilter* context = GeneralFilter::Instance()) {
            title = context->GetFilter()->FilterName();
        }
        window.setWindowTitle(title);
        auto* text = new QTextBrowser;
        text->setHtml(result);
        RunReportDialog(window, text, tr("OK"));
    }
    if (written) {
        emit newUserSettingsAdded();
    }
}
