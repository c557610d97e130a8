#include "film/effects/PointText.h"

#include <QStringList>

PointText ParsePointText(const QString& text) {
    PointText point;
    if (text.isEmpty()) {
        return point;
    }
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 2) {
        return point;
    }
    bool ok = false;
    const float x = parts.at(0).toFloat(&ok);
    point.x = ok ? x : 0.0f;
    const float y = parts.at(1).toFloat(&ok);
    point.y = ok ? y : 0.0f;
    return point;
}
