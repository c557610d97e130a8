/*
 * Splits a search text into words and tests a word against a text, ignoring case.
 */
#include "browser/SearchWords.h"

// Spaces and dots separate words except inside quotes: ab "c d".e gives ab, c d and e. A quote
// left open runs to the end of the text.
QStringList SplitSearchWords(const QString& text) {
    QStringList words;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            if (quoted && !current.isEmpty()) {
                words.append(current);
                current.clear();
            }
            quoted = !quoted;
        } else if (quoted) {
            current.append(c);
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('.')) {
            const QString word = current.trimmed();
            if (!word.isEmpty()) {
                words.append(word);
            }
            current.clear();
        } else {
            current.append(c);
        }
    }
    const QString last = current.trimmed();
    if (!last.isEmpty()) {
        words.append(last);
    }
    return words;
}

bool SearchWordMatches(const QString& word, const QString& text) {
    const qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive);
    if (at < 0) {
        return false;
    }
    // A match has to begin a word: top is found in Desk-Top but not in Desktop. Testing for 0
    // first keeps at - 1 in range.
    return at == 0 || !text.at(at - 1).isLetterOrNumber();
}
