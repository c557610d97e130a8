#include "services/AboutBox.h"

QString AboutBox::ProductVersionString() {
#ifdef EMULSOR_VERSION_TEXT
    const QString version = QStringLiteral(EMULSOR_VERSION_TEXT);
    if (!version.isEmpty()) {
        return version;
    }
#endif
    return QStringLiteral("?.?.?");
}
