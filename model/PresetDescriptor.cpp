#include "model/PresetDescriptor.h"

#include "model/PresetNaming.h"

PresetDescriptor::PresetDescriptor() = default;

PresetDescriptor::PresetDescriptor(int kind, const QString& groupFolder, const QString& name)
    : m_kind(kind), m_fileName(EscapeFileName(name)), m_groupFolder(groupFolder) {}

QString PresetDescriptor::ToString() const {
    switch (m_kind) {
        case 0:
            return QStringLiteral("Factory: ") + m_fileName;
        case 1:
            return QStringLiteral("User: ") + m_fileName;
        case 2:
            return QStringLiteral("Custom_Factory: ") + m_fileName;
        case 3:
            return QStringLiteral("Custom: ") + m_fileName;
        default:
            return m_fileName;
    }
}
