/*
 * Supplies the company and product names; the versioned name, such as "Emulsor 5", is also part of
 * the hand-over key.
 */
#include "app/shell/ProductInfo.h"

#include <QCoreApplication>

#ifndef EMULSOR_VERSION_MAJOR
#error "EMULSOR_VERSION_MAJOR must come from the build"
#endif

QString CompanyName() {
    return QStringLiteral("Velmora");
}

QString ProductName() {
    return QCoreApplication::translate("BaseGraphicsApplication", "Emulsor");
}

QString ProductNameWithVersion() {
    return ProductName() + QLatin1Char(' ') + QString::number(EMULSOR_VERSION_MAJOR);
}
