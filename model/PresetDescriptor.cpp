/*
 * Turns a preset reference into text and back, and finds the name and category of the preset file
 * it points to. Parse sets kind, folder and file name and then calls Load, which asks FilePath for
 * the location and reads the file. After the constructor or Set, reading waits until Name,
 * Category or IsCustom needs it. These accessors can therefore touch the disk and change the
 * object.
 */
#include "model/PresetDescriptor.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include "model/GeneralFilter.h"
#include "model/PresetNaming.h"
#include "model/SettingFile.h"
#include "model/SettingsFolders.h"

PresetDescriptor::PresetDescriptor() = default;

// The shown name stays empty, which makes the first Name call read the file. A name "A/B" is
// stored as "A-5-B", so it cannot add a folder level to the path.
PresetDescriptor::PresetDescriptor(int kind, const QString& groupFolder, const QString& name)
    : m_kind(kind),
      m_previousKind(kind),
      m_fileName(EscapeFileName(name)),
      m_groupFolder(groupFolder) {}

QString PresetDescriptor::CustomText() {
    return QCoreApplication::translate("QObject", "Custom");
}

// The prefixes are fixed English words, not translated, because Parse compares them literally.
QString PresetDescriptor::ToString() const {
    switch (m_kind) {
        case kFactory:
            return QStringLiteral("Factory: ") + m_fileName;
        case kUser:
            return QStringLiteral("User: ") + m_fileName;
        case kCustomFactory:
            return QStringLiteral("Custom_Factory: ") + m_fileName;
        case kCustom:
            return QStringLiteral("Custom: ") + m_fileName;
        default:
            return m_fileName;
    }
}

void PresetDescriptor::Parse(const QString& groupFolder, const QString& text) {
    // These values are what an empty text leaves behind: a factory reference with no file name,
    // and nothing read yet.
    m_kind = kFactory;
    m_shownName.clear();
    m_fileName.clear();
    m_category.clear();
    m_groupFolder = groupFolder;
    if (text.isEmpty()) {
        return;
    }
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList words = text.split(whiteSpace, Qt::SkipEmptyParts);
    // value(0) gives an empty string when the text is only white space, which then takes the
    // branch for unknown prefixes.
    const QString prefix = words.value(0);
    if (prefix == QLatin1String("Factory:")) {
        m_kind = kFactory;
    } else if (prefix == QLatin1String("User:")) {
        m_kind = kUser;
    } else if (prefix == QLatin1String("Custom:")) {
        m_kind = kCustom;
    } else if (prefix == QLatin1String("Custom_Factory:")) {
        m_kind = kCustomFactory;
    } else {
        // No preset at all; the rest of the text is not read.
        m_previousKind = kFactory;
        m_previousShownName = m_shownName;
        m_kind = kCustom;
        m_shownName = CustomText();
        m_fileName = QStringLiteral("Custom");
        return;
    }
    // A prefix alone leaves the file name empty. For "User: Soft Tone" the words after the first
    // are joined to "Soft Tone".
    if (words.size() > 1) {
        m_fileName = words.mid(1).join(QLatin1Char(' '));
        // White space after the last word reads as one blank.
        if (text.back().isSpace()) {
            m_fileName += QLatin1Char(' ');
        }
    }
    Load();
}

QString PresetDescriptor::FilePath() const {
    QString root;
    if (m_kind == kFactory || m_kind == kCustomFactory) {
        // Without a filter instance the general settings root is used, so paths also resolve
        // before one exists.
        root = GeneralFilter::Instance() ? GeneralFilter::Instance()->FactorySettingsFolder()
                                         : FactorySettingsRoot();
    } else if (m_kind == kUser || m_kind == kCustom) {
        root = GeneralFilter::Instance() ? GeneralFilter::Instance()->UserSettingsFolder()
                                         : UserSettingsRoot();
    } else {
        return QString();
    }
    // An empty root or group would shift the path to another folder level, and a "/" in either
    // name would add one.
    if (root.isEmpty() || m_groupFolder.isEmpty() || m_groupFolder.contains(QLatin1Char('/')) ||
        m_fileName.contains(QLatin1Char('/'))) {
        return QString();
    }
    return ResolveInsideFolder(root + QLatin1Char('/') + m_groupFolder,
                               m_fileName + QLatin1String(".f1s"));
}

void PresetDescriptor::Load() {
    // Set before anything is read, so that each early return below leaves "Custom" and an empty
    // category.
    m_shownName = CustomText();
    m_category.clear();
    const QString path = FilePath();
    if (path.isEmpty()) {
        return;
    }
    QString name;
    QString category;
    QString description;
    if (!ReadSettingInfo(path, m_groupFolder, name, category, description)) {
        return;
    }
    // The header alone can name a preset whose body is broken; the full read
    // decides that it is one.
    ParameterSet values = EmptySettingsRecord();
    // The values are discarded; only success counts.
    if (!ReadSettingFile(path, values)) {
        return;
    }
    m_shownName = name;
    m_category = category;
}

QString PresetDescriptor::Name() {
    if (m_shownName.isEmpty()) {
        Load();
    }
    return m_shownName;
}

QString PresetDescriptor::Category() {
    if (m_category.isEmpty()) {
        // Load fills both fields, so asking for an empty category also replaces the shown name. A
        // preset without a category is read again on each call.
        Load();
    }
    return m_category;
}

PresetDescriptor& PresetDescriptor::Set(int kind, const QString& /*groupFolder*/,
                                        const QString& shownName, const QString& category,
                                        const QString& fileNameSource) {
    // Only the step into kCustom is recorded. After Factory "A" turns custom, a second Set with
    // kCustom still leaves kFactory and "A" as the way back. Turning to kCustomFactory records
    // nothing.
    if (kind == kCustom && m_kind != kCustom) {
        m_previousKind = m_kind;
        m_previousShownName = m_shownName;
    }
    m_kind = kind;
    m_shownName = shownName;
    m_category = category;
    m_fileName = EscapeFileName(fileNameSource);
    return *this;
}

bool PresetDescriptor::IsCustom() {
    if (m_kind == kCustomFactory || m_kind == kCustom) {
        return true;
    }
    // A factory or user reference whose file cannot be read counts as custom too, since Load
    // leaves it that name.
    return Name() == CustomText();
}
