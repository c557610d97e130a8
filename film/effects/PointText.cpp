/*
 * Splits the text at spaces and reads the two parts as x and y; without exactly two, the struct's
 * initial values stand.
 */
#include "film/effects/PointText.h"

#include <QStringList>

#include "model/NumberConversion.h"

PointText ParsePointText(const QString& text) {
    PointText point;
    if (text.isEmpty()) {
        return point;
    }
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts, Qt::CaseSensitive);
    if (parts.size() != 2) {
        return point;
    }
    point.x = FiniteFloatOrZero(parts.at(0));
    point.y = FiniteFloatOrZero(parts.at(1));
    return point;
}
