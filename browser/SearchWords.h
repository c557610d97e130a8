#pragma once
// The preset browser's search: how the search line's text splits into words and when a word
// matches a preset.

#include <QString>
#include <QStringList>

// Splits the (trimmed) search text into search words. Outside double quotes a blank (the space
// character only) or a full stop ends a word, and words are trimmed; inside quotes every
// character counts and the word is kept as typed. An opening quote does not end the word in
// progress, and an unclosed quote runs to the end of the text.
QStringList SplitSearchWords(const QString& text);

// Whether `word` matches `text`: its first occurrence, ignoring letter case, starts the text or
// follows a character that is neither a letter nor a digit. Later occurrences are not looked at.
bool SearchWordMatches(const QString& word, const QString& text);
