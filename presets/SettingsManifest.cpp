// The catalogue's cache "manifest.xml" and its verification.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <en-us>
//       <s cat="..." set="..." tooltip="..." user="YES" recent="NO" filterMode="0" path="/a.f1s"
//          size="812" modified="1767254400000"/>
//   </en-us>
//
// (one line per preset). `size` and `modified` record the file as its header
// was read (bytes, and ms since the epoch), so that the verification notices a
// file that changed since, such as a factory preset replaced by a new
// installation; a manifest of an earlier version lacks them and still reads,
// and its check then finds every entry changed.
//
// UTF-8 without byte-order mark, four blanks per level, LF line ends and no
// line end after the root's end tag; the root is named after the user-interface
// language it was written under. Anything the reader cannot take as a whole
// catalogue (another language, a missing field, a path that leaves its tree, a
// damaged or truncated document) sends the catalogue to a full scan.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <iterator>
#include <utility>

#include "model/SettingsFolders.h"
#include "presets/ISettingsScene.h"
#include "presets/SettingsManager.h"
#include "presets/VerifyManifestThread.h"
#include "system/SystemServices.h"

namespace {

QString EscapeAttribute(const QString& text) {
    // Line breaks and tabs as character references, so that descriptions
    // keep them through a write and a read.
    static const std::pair<char16_t, const char*> kEntities[] = {
        {u'&', "&amp;"}, {u'<', "&lt;"},   {u'>', "&gt;"},   {u'"', "&quot;"},
        {u'\t', "&#9;"}, {u'\n', "&#10;"}, {u'\r', "&#13;"},
    };
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const auto* entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                          [c](const auto& e) { return e.first == c.unicode(); });
        if (entity != std::end(kEntities)) {
            escaped += QLatin1String(entity->second);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A stored path is taken only when it names a file strictly inside its tree
// in the form the catalogue writes ("/a/b.f1s").
bool LiesInsideTree(const QString& tree, const QString& path) {
    return path.startsWith(QLatin1Char('/')) && QDir::cleanPath(path) == path &&
           !ResolveInsideFolder(tree, path.mid(1)).isEmpty();
}

}  // namespace

bool SettingsManager::ReadManifest() {
    ClearCatalogue();
    const QString path = ManifestPath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QXmlStreamReader reader(&file);
    if (reader.readNext() != QXmlStreamReader::StartDocument) {
        return false;
    }
    QXmlStreamReader::TokenType token = reader.readNext();
    while (token == QXmlStreamReader::Characters && reader.isWhitespace()) {
        token = reader.readNext();
    }
    if (token != QXmlStreamReader::StartElement || reader.name() != SystemUiLanguage()) {
        return false;
    }
    const QString factoryTree = FactoryPresetFolder();
    const QString userTree = UserPresetFolder();
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name() != QLatin1String("s")) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString category = attributes.value(QLatin1String("cat")).toString();
        const QString name = attributes.value(QLatin1String("set")).toString();
        const QString tooltip = attributes.value(QLatin1String("tooltip")).toString();
        const bool user = attributes.value(QLatin1String("user")) == QLatin1String("YES");
        const bool recent = attributes.value(QLatin1String("recent")) == QLatin1String("YES");
        bool isNumber = false;
        int filterMode = attributes.value(QLatin1String("filterMode")).toInt(&isNumber, 10);
        if (!isNumber) {
            filterMode = 0;
        }
        const QString relative = attributes.value(QLatin1String("path")).toString();
        bool stamped = false;
        FileStamp stamp;
        stamp.size = attributes.value(QLatin1String("size")).toLongLong(&stamped, 10);
        stamp.modified = attributes.value(QLatin1String("modified")).toLongLong(&isNumber, 10);
        if (!stamped || !isNumber || stamp.size < 0) {
            stamp = FileStamp();
        }
        if (category.isEmpty() || name.isEmpty() || relative.isEmpty() ||
            !LiesInsideTree(user || recent ? userTree : factoryTree, relative)) {
            return false;
        }
        keys.append(AddEntry(category, name, relative, tooltip, user, recent, filterMode, stamp));
    }
    // A damaged or truncated file is not a whole catalogue.
    return !reader.hasError();
}

bool SettingsManager::WriteManifestFile(const QStringList& orderedKeys) const {
    const QString language = SystemUiLanguage();
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + language;
    if (orderedKeys.isEmpty()) {
        text += QStringLiteral("/>");
    } else {
        text += QStringLiteral(">\n");
        for (const QString& key : orderedKeys) {
            const std::shared_ptr<SettingEntry> entry = entries.value(key);
            if (!entry) {
                continue;
            }
            text += QStringLiteral(
                        "    <s cat=\"%1\" set=\"%2\" tooltip=\"%3\" user=\"%4\" "
                        "recent=\"%5\" filterMode=\"%6\" path=\"%7\" size=\"%8\" "
                        "modified=\"%9\"/>\n")
                        .arg(EscapeAttribute(entry->category), EscapeAttribute(entry->name),
                             EscapeAttribute(entry->tooltip),
                             entry->user ? QStringLiteral("YES") : QStringLiteral("NO"),
                             entry->recent ? QStringLiteral("YES") : QStringLiteral("NO"),
                             QString::number(entry->filterMode), EscapeAttribute(entry->path),
                             QString::number(entry->stamp.size),
                             QString::number(entry->stamp.modified));
        }
        text += QStringLiteral("</") + language + QLatin1Char('>');
    }
    // The user tree may not exist yet on a first start; without the cache
    // every start would scan.
    QDir().mkpath(UserPresetFolder());
    QSaveFile file(ManifestPath());
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text.toUtf8());
    return file.commit();
}

void SettingsManager::DumpSettingsInfo() {
    if (dumpingDisabled) {
        return;
    }
    if (scene == nullptr) {
        dumpPending = true;
        return;
    }
    dumpPending = false;
    if (ManifestPath().isEmpty() || !WriteManifestFile(scene->OrderedKeys())) {
        return;
    }
    WriteFavorites();
}

ManifestSnapshot SettingsManager::MakeSnapshot() const {
    ManifestSnapshot snapshot;
    snapshot.factoryFolder = FactoryPresetFolder();
    snapshot.userFolder = UserPresetFolder();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        snapshot.keys.insert(it.key());
        snapshot.fullPaths.append(FullPathOf(it.key()));
        snapshot.stamps.append(it.value()->stamp);
    }
    return snapshot;
}

void SettingsManager::SanitizeManifest() {
    ApplyFindings(VerifyManifest(MakeSnapshot()));
}

void SettingsManager::ApplyFindings(const ManifestFindings& findings) {
    if (findings.factoryStale || findings.entryMissing || findings.entryChanged) {
        QFile::remove(ManifestPath());
        dumpingDisabled = true;
    }
    if (findings.newUserFiles) {
        userFilesChanged = true;
    }
    if (userFilesChanged && !dumpingDisabled && scene != nullptr) {
        ScanTree(UserPresetFolder(), true, true);
        DumpSettingsInfo();
    }
}
