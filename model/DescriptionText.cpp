/*
 * Copies the words into a new string, measuring each line from lineStart so that breaks already in
 * the text restart the count.
 */
#include "model/DescriptionText.h"

#include <QStringList>

QString WrapDescription(const QString& text) {
    QString prepared = text;
    prepared.replace(QStringLiteral("\n\n"), QStringLiteral("\n\n "));
    if (prepared.size() < 40) {
        return prepared;
    }
    QString out;
    qsizetype lineStart = 0;
    for (const QString& word : prepared.split(QLatin1Char(' '))) {
        out += word;
        if (word.contains(QLatin1Char('\n'))) {
            lineStart = out.size();
            // A break inside the word ("line\nnext") still ends in a word that needs its blank.
            if (!word.endsWith(QLatin1Char('\n'))) {
                out += QLatin1Char(' ');
            }
            continue;
        }
        out += QLatin1Char(' ');
        // The blank just added counts too: a 40-character word reaches 41 and is followed by a
        // break.
        if (out.size() - lineStart > 40) {
            out += QLatin1Char('\n');
            lineStart = out.size();
        }
    }
    return out;
}
