#include "system/ProductInfo.h"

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

QString ProductVersionText() {
#ifdef EMULSOR_VERSION_TEXT
    const QString version = QStringLiteral(EMULSOR_VERSION_TEXT);
    // The build may define the version text and still leave it empty; that case falls through to
    // the same placeholder as no definition.
    if (!version.isEmpty()) {
        return version;
    }
#endif
    return QStringLiteral("?.?.?");
}

QString WebDomain() {
    return QStringLiteral("velmora.example");
}

QString NewsFeedUrl() {
    return QStringLiteral("https://www.velmora.example/feeds/emulsor.rss");
}

QString BlogUrl() {
    return QStringLiteral("https://www.velmora.example/blog/emulsor");
}

QString DocumentationUrl() {
    return QCoreApplication::translate("BaseGraphicsApplication",
                                       "https://www.velmora.example/docs/emulsor/");
}

QString CopyrightText() {
    // The two-argument arg() fills both places in one pass, so a percent sign inside a name is not
    // taken for a place.
    return QCoreApplication::translate(
               "BaseGraphicsApplication",
               "Copyright %1. All rights reserved. %2 and the %1 logo are trademarks of %1.")
        .arg(CompanyName(), ProductName());
}
