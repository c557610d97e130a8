#include "model/PresetNaming.h"

#include <QStringList>
#include <QStringView>
#include <algorithm>

QString EscapeFileName(const QString& text) {
    static const char* const kReplacements[][2] = {
        {"\\", "-1-"}, {":", "-2-"}, {"<", "-3-"}, {">", "-4-"},  {"/", "-5-"}, {"|", "-6-"},
        {"\"", "-7-"}, {"*", "-8-"}, {"?", "-9-"}, {"'", "-10-"}, {"  ", "_"},
    };
    QString escaped = text;
    for (const auto& replacement : kReplacements) {
        escaped.replace(QLatin1String(replacement[0]), QLatin1String(replacement[1]),
                        Qt::CaseSensitive);
    }
    return escaped;
}

QString MakeSettingFileName(const QString& category, const QString& name) {
    const QString trimmed = name.trimmed();
    return EscapeFileName(category.isEmpty()
                              ? trimmed + QLatin1String(".f1s")
                              : category + QLatin1String("__") + trimmed + QLatin1String(".f1s"));
}

QString SaveFolder(const QString& /*category*/, const QString& /*name*/,
                   const QString& userSettingsFolder, const QString& filterShortName,
                   const QString& subFolderName, bool recent) {
    QString folder = userSettingsFolder + QLatin1Char('/') + filterShortName + QLatin1Char('/');
    if (!subFolderName.isEmpty() && subFolderName != filterShortName) {
        folder += subFolderName + QLatin1Char('/');
    }
    if (recent) {
        folder += QLatin1String("Recently Used/");
    }
    return folder;
}

QString MakeSettingPath(const QString& category, const QString& name,
                        const QString& userSettingsFolder, const QString& filterShortName,
                        const QString& subFolderName, bool recent) {
    return SaveFolder(category, name, userSettingsFolder, filterShortName, subFolderName, recent) +
           MakeSettingFileName(category, name);
}

namespace {

constexpr qsizetype kLineColumns = 40;

// Wide and full-width characters (kanji, kana, hangul, full-width forms and
// punctuation) take two columns of the line measure, since each is about as
// wide as two Latin letters; a high surrogate carries its pair's width.
bool IsFullWidth(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

bool IsFullWidth(QChar c) {
    // Planes 2 and 3, the ideographs beyond the basic plane.
    return IsFullWidth(char32_t(c.unicode())) || (c.unicode() >= 0xD840 && c.unicode() <= 0xD8BF);
}

qsizetype Columns(QChar c) {
    return c.isLowSurrogate() ? 0 : IsFullWidth(c) ? 2 : 1;
}

qsizetype Columns(QStringView text) {
    qsizetype columns = 0;
    for (const QChar c : text) {
        columns += Columns(c);
    }
    return columns;
}

// Closing punctuation, small kana and marks that a Japanese line must not
// begin with.
bool MayNotStartLine(QChar c) {
    static const QString kNoLineStart = QStringLiteral(
        u"、。，．・：；？！ー）」』】〕〉》〜々〻ゝゞヽヾぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュ"
        u"ョヮヵヶ"
        u"）］｝");
    return kNoLineStart.contains(c);
}

bool EndsClause(QChar c) {
    return c == u'、' || c == u'。';
}

// Commas and stops may hang past the line's width; other closing marks move
// to the next line with the character before them.
bool Hangs(QChar c) {
    return EndsClause(c) || c == u'，' || c == u'．';
}

// Where to break the line before `next` is appended to `wrapped`: after the
// line's last 、 or 。 unless that leaves less than a quarter of a line, else
// between the last two full-width characters, else before the word; -1 when
// the word offers no place.
qsizetype BreakPosition(const QString& wrapped, QChar next, qsizetype lineStart,
                        qsizetype wordStart) {
    const qsizetype from = std::max(lineStart, wordStart) + 1;
    const auto charAt = [&](qsizetype at) { return at < wrapped.size() ? wrapped[at] : next; };
    for (qsizetype at = wrapped.size(); at >= from; --at) {
        if (EndsClause(wrapped[at - 1]) && !MayNotStartLine(charAt(at)) &&
            Columns(QStringView(wrapped).sliced(lineStart, at - lineStart)) * 4 >= kLineColumns) {
            return at;
        }
    }
    for (qsizetype at = wrapped.size(); at >= from; --at) {
        const QChar after = charAt(at);
        const QChar before =
            wrapped[at - 1].isLowSurrogate() && at - 2 >= 0 ? wrapped[at - 2] : wrapped[at - 1];
        if (IsFullWidth(before) && IsFullWidth(after) && !after.isLowSurrogate() &&
            !MayNotStartLine(after)) {
            return at;
        }
    }
    if (wordStart > lineStart && wordStart < wrapped.size() &&
        !MayNotStartLine(wrapped[wordStart])) {
        return wordStart;
    }
    return -1;
}

// Appends a word that holds full-width characters. Such text has few blanks,
// so its lines may also break inside the word, as soon as the next character
// would take the line past the width.
void AppendBreakingWord(QString& wrapped, const QString& word) {
    const qsizetype wordStart = wrapped.size();
    for (const QChar c : word) {
        const qsizetype lineStart = wrapped.lastIndexOf(QLatin1Char('\n')) + 1;
        if (c != QLatin1Char('\n') && !c.isLowSurrogate() && !Hangs(c) &&
            Columns(QStringView(wrapped).sliced(lineStart)) + Columns(c) > kLineColumns) {
            const qsizetype at = BreakPosition(wrapped, c, lineStart, wordStart);
            if (at > lineStart) {
                wrapped.insert(at, QLatin1Char('\n'));
            }
        }
        wrapped += c;
    }
}

}  // namespace

QString WrapDescription(const QString& text) {
    QString source = text;
    source.replace(QLatin1String("\n\n"), QLatin1String("\n\n "));
    // Text without full-width characters is measured in characters.
    if (Columns(source) < kLineColumns) {
        return source;
    }
    QString wrapped;
    for (const QString& word : source.split(QLatin1Char(' '), Qt::KeepEmptyParts)) {
        if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return IsFullWidth(c); })) {
            AppendBreakingWord(wrapped, word);
        } else {
            wrapped += word;
        }
        // Only a word that ends a line is left without a blank, so words on
        // either side of a single break stay apart.
        if (word.endsWith(QLatin1Char('\n'))) {
            continue;
        }
        wrapped += QLatin1Char(' ');
        const qsizetype lineStart = wrapped.lastIndexOf(QLatin1Char('\n')) + 1;
        if (Columns(QStringView(wrapped).sliced(lineStart)) > kLineColumns) {
            wrapped += QLatin1Char('\n');
        }
    }
    return wrapped;
}
