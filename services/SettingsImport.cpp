// The import of the previous major version's user settings: main presets are upgraded to the
// current parameter set and filed under their upgraded name and category, section presets keep
// their file names in their category's folder. Existing files are never replaced; every file
// written is checked to lie inside the user settings tree.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <functional>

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

QString Tr(const char* text) {
    return QCoreApplication::translate("PreferencesDialog", text);
}

QString Large(const char* text) {
    return QStringLiteral("<p style=\"font-size : large;\">") + Tr(text) + QStringLiteral("</p>");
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
    const QString heading = Large("Results for folder \"%1\":").arg(folder.toHtmlEscaped());
    if (!failed.isEmpty()) {
        result += heading;
        result += (already ? Large("The following settings could not be upgraded:")
                           : Large("The automated settings upgrader failed on the following "
                                   "settings:")) +
                  QStringLiteral("<br>") + failed + QStringLiteral("<br>");
    }
    if (!succeeded.isEmpty()) {
        result += heading;
        result += (already ? Large("The following settings were upgraded successfully:")
                           : Large("The following settings were automatically upgraded:")) +
                  QStringLiteral("<br>") + succeeded + QStringLiteral("<br>");
    } else if (already) {
        result += heading + Large("No new settings were found.");
    }
}

enum class Outcome { Written, Failed, Skipped };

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
// reported file to the usage counter "ImportedSettings".
bool ImportFolder(const QString& name, const QString& targetFolder, const QString& filterName,
                  bool counted, const Upgrader& upgrade, QString& result) {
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
        if (ReadText(file, text) && upgrade(file, text, params, target)) {
            outcome = WriteTarget(root, target, params, filterName);
        }
        if (outcome == Outcome::Skipped) {
            continue;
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

bool ImportPreviousUserSettings(QWidget* /*parent*/, const QString& name, QString& result) {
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
        const QString language = SystemUiLanguage();
        target = MakeSettingPath(params.value(Key::SElc).toMap().value(language).toString(),
                                 params.value(Key::SEls).toMap().value(language).toString(), root,
                                 filterName, name, false);
        return ok;
    };
    return ImportFolder(name, filterName, filterName, true, upgrade, result);
}

bool ImportSettingsFromFolder(QWidget* /*parent*/, const QString& category, QString& result) {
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
    return ImportFolder(category, category, category, false, upgrade, result);
}

void PreferencesDialog::doUpdate() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString result;
    bool written = false;
    if (GeneralFilter* context = GeneralFilter::Instance()) {
        const std::shared_ptr<Filter> filter = context->GetFilter();
        for (const QString& name : filter->CompatibleFilterNames()) {
            written = ImportPreviousUserSettings(this, name, result) || written;
        }
        for (const QString& category : filter->SettingCategories()) {
            written = ImportSettingsFromFolder(this, category, result) || written;
        }
    }
    {
        Preferences preferences;
        preferences.SetUserSettingsImported(true);
        preferences.Sync();
    }
    QApplication::restoreOverrideCursor();

    if (!result.isEmpty()) {
        QDialog window(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                 Qt::CustomizeWindowHint);
        QString title = QStringLiteral("Emulsor");
        if (GeneralFilter* context = GeneralFilter::Instance()) {
            title = context->GetFilter()->FilterName();
        }
        window.setWindowTitle(title);
        auto* layout = new QVBoxLayout(&window);
        auto* ok = new QPushButton(tr("OK"));
        ok->setObjectName(QStringLiteral("OKButton"));
        connect(ok, &QPushButton::clicked, &window, &QDialog::accept);
        layout->addWidget(ok, 0, Qt::AlignRight);
        auto* text = new QTextBrowser;
        text->setReadOnly(true);
        text->setMinimumWidth(450);
        text->setHtml(result);
        layout->addWidget(text);
        window.exec();
    }
    if (written) {
        emit newUserSettingsAdded();
    }
}
