/*
 * Picks the font families for a language, in order of preference; Japanese differs.
 */
#include "system/InterfaceFont.h"

QStringList InterfaceFontFamilies(QLocale::Language language) {
    if (language == QLocale::Japanese) {
        return {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")};
    }
    return {QStringLiteral("DejaVu Sans")};
}
