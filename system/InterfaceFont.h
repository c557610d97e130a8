#pragma once
// The font families the programs' windows use for a language. Left to font substitution, a
// Japanese locale picks a monospaced face, which draws Latin text (names, numbers, file names)
// with gaps between the letters; a proportional Japanese face whose Latin letters are
// proportional too is named first instead. Qt Core only: callers make the font.

#include <QLocale>
#include <QStringList>

// IPAPGothic (then IPAGothic) for Japanese, DejaVu Sans otherwise.
QStringList InterfaceFontFamilies(QLocale::Language language);
