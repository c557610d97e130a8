#include "resources/EmulsorResources.h"

#include <QGuiApplication>
#include <QtGlobal>

void InitEmulsorResources() {
    // A reference to the collection's initialiser keeps the linker from
    // dropping it out of the static library.
    Q_INIT_RESOURCE(resources);
}

QPixmap ResourcePixmap(const QString& path) {
    const qreal ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    if (ratio > 1.0) {
        const QString variant = path.endsWith(QLatin1String(".png"))
                                    ? path.chopped(4) + QStringLiteral("@2x.png")
                                    : path + QStringLiteral("@2x");
        QPixmap large(variant);
        if (!large.isNull()) {
            large.setDevicePixelRatio(2.0);
            return large;
        }
    }
    return QPixmap(path);
}
