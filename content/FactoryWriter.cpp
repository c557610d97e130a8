/*
 * Turns loaded catalogue tables into setting files on disk and stops at the first failure. A full
 * write clears the main preset folder and every section folder, then saves the section presets and
 * after them the main presets, so the clearing has to stay ahead of both save loops. A texture
 * setting takes its own path: the set is serialized to text, one param is inserted into that text,
 * and the result is committed to the file. Helpers put the reason in the shared error string and
 * callers just pass false up.
 */
#include "content/FactoryWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/SettingFile.h"

namespace {

// A folder that does not exist counts as cleared, so a first run into an empty root succeeds. The
// listing is not recursive: other file types and subfolders stay.
bool ClearSettings(const QString& folder, QString& error) {
    QDir dir(folder);
    if (!dir.exists()) {
        return true;
    }
    const QStringList files = dir.entryList({QStringLiteral("*.f1s")}, QDir::Files);
    for (const QString& file : files) {
        if (!dir.remove(file)) {
            error = dir.filePath(file) + QStringLiteral(": cannot be removed");
            return false;
        }
    }
    return true;
}

bool Save(const QString& path, const ParameterSet& set, const QString& filter, QString& error) {
    if (!SaveSettingFile(path, set, filter)) {
        error = path + QStringLiteral(": cannot be written");
        return false;
    }
    return true;
}

}  // namespace

bool WriteFactorySettings(const FactoryTables& tables, const QString& root, QString& error) {
    const QString filterName = QStringLiteral("Emulsor");
    if (!ClearSettings(root + QLatin1Char('/') + filterName, error)) {
        return false;
    }
    // All folders are emptied before anything is saved; clearing one later would delete presets
    // just written to it.
    for (const SectionInfo& section : Sections()) {
        if (!ClearSettings(root + QLatin1Char('/') + section.folder, error)) {
            return false;
        }
    }
    for (const SectionPreset& preset : tables.sectionPresets) {
        const QString path = root + QLatin1Char('/') + preset.folder + QLatin1Char('/') +
                             SectionPresetFileName(preset.name);
        if (!Save(path, SectionPresetSetting(preset), preset.folder, error)) {
            return false;
        }
    }
    for (const MainPreset& preset : tables.mainPresets) {
        const QString path = root + QLatin1Char('/') + filterName + QLatin1Char('/') +
                             MainPresetFileName(preset.category, preset.name);
        if (!Save(path, MainPresetSetting(tables, preset), filterName, error)) {
            return false;
        }
    }
    return true;
}

bool SaveTextureSettingFile(const QString& path, const TextureEntry& texture, QString& error) {
    const ParameterSet set = TextureSetting(texture);
    QString text;
    if (!SettingToXmlString(set, text, texture.kind)) {
        error = path + QStringLiteral(": the setting cannot be written");
        return false;
    }
    // The search text includes the writer's four-space indent. If that layout changes, the lookup
    // gives -1 and the function reports an error instead of saving a setting without its type.
    const QString close = QStringLiteral("    </parameters>");
    const qsizetype at = text.lastIndexOf(close);
    if (at < 0) {
        error = path + QStringLiteral(": unexpected setting text");
        return false;
    }
    // Keys are written in ascending order and TxMO sorts after the three layer keys.
    const QString comment = ParameterRegistry::Instance().NameOf(Key::TxMO);
    // The value goes into raw XML, hence the escaping. The three-argument arg() substitutes in one
    // pass, so a "%1" inside a value is not expanded again.
    const QString param =
        QStringLiteral("        <!--%1-->\n        <param keyid=\"%2\">%3</param>\n")
            .arg(comment, QString::number(Key::TxMO),
                 set.value(Key::TxMO).toString().toHtmlEscaped());
    text.insert(at, param);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = path + QStringLiteral(": its folder cannot be made");
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // keeps the previous setting.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        error = path + QStringLiteral(": cannot be written");
        return false;
    }
    return true;
}
