#pragma once
// File names of settings and presets, and the tool-tip form of a preset's
// description. Pure text functions: nothing here touches the disk.
//
// The escaping is one-way and is the same wherever a setting's category or
// name becomes part of a file name (saving and loading settings, section
// preset references, usage events): nothing turns a file name back into a
// name, which always comes from the file's contents.

#include <QString>

// Replaces, in this order and each everywhere: "\" by "-1-", ":" by "-2-",
// "<" by "-3-", ">" by "-4-", "/" by "-5-", "|" by "-6-", the double quote
// by "-7-", "*" by "-8-", "?" by "-9-", "'" by "-10-", then every pair of
// blanks (left to right) by "_".
QString EscapeFileName(const QString& text);

// "<category>__<trimmed name>.f1s" (the trimmed name alone when the category
// is empty), escaped as a whole; the category is not trimmed.
QString MakeSettingFileName(const QString& category, const QString& name);

// The folder a new preset is written to, ending with "/":
// "<user settings folder>/<filter short name>/", then "<sub-folder>/" when the
// sub-folder name is neither empty nor the filter's short name, then
// "Recently Used/" for a recently used preset. Category and name do not
// change it.
QString SaveFolder(const QString& category, const QString& name, const QString& userSettingsFolder,
                   const QString& filterShortName, const QString& subFolderName, bool recent);

// SaveFolder(...) followed by MakeSettingFileName(category, name).
QString MakeSettingPath(const QString& category, const QString& name,
                        const QString& userSettingsFolder, const QString& filterShortName,
                        const QString& subFolderName, bool recent);

// The text broken into tool-tip lines of about 40 columns: a paragraph
// break gains a blank, a text narrower than 40 columns stays as it is, and a
// wider one is rebuilt word by word with a blank after every word and a line
// break once a line has grown past 40 columns. A Latin character takes one
// column, a wide or full-width one (kanji, kana) two, so text without
// full-width characters is measured in characters. Japanese, which has few
// blanks, also breaks inside a word before the character that would pass 40
// columns: after the line's last 、 or 。 unless that leaves less than a
// quarter of a line, else between two full-width characters, never before closing
// punctuation or a small kana; a 、 or 。 may hang past the width.
QString WrapDescription(const QString& text);
