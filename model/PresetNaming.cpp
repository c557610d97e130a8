#include "model/PresetNaming.h"

#include <QStringList>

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

QString WrapDescription(const QString& text) {
    constexpr qsizetype kLineLength = 40;
    QString source = text;
    source.replace(QLatin1String("\n\n"), QLatin1String("\n\n "));
    if (source.size() < kLineLength) {
        return source;
    }
    QString wrapped;
    qsizetype lineStart = 0;
    for (const QString& word : source.split(QLatin1Char(' '), Qt::KeepEmptyParts)) {
        wrapped += word;
        const qsizetype lastBreak = word.lastIndexOf(QLatin1Char('\n'));
        if (lastBreak >= 0) {
            // The line goes on after the word's last break; only a word that
            // ends a line is left without a blank, so words on either side of
            // a single break stay apart.
            lineStart = wrapped.size() - (word.size() - lastBreak - 1);
            if (lastBreak == word.size() - 1) {
                continue;
            }
        }
        wrapped += QLatin1Char(' ');
        if (wrapped.size() - lineStart > kLineLength) {
            wrapped += QLatin1Char('\n');
            lineStart = wrapped.size();
        }
    }
    return wrapped;
}
