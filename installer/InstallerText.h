#pragma once
// Texts, fonts and rich texts of the wizard: the installer's numbered texts in the user's
// language, the message font and the dialog units it defines (a quarter of its average
// character width across, an eighth of its height down), and the HTML documents that the
// pages' read-only text boxes show.

#include <QFont>
#include <QString>
#include <string>

class QTextBrowser;

namespace installer {

// Text `id` of the installer's table in the user's language.
QString Text(int id);

// The system's message font.
QFont GetMessageFont();
// Dialog units of the message font in pixels.
int DialogUnitsX(int units);
int DialogUnitsY(int units);

// Loads the HTML resource `name` of `type` into `box`. 0, or the resource error (the box is then
// left as it was).
int LoadRtfResource(QTextBrowser* box, const char* name, const char* type);
// Replaces every occurrence of `placeholder` in the box's text; 0 when one was replaced, else
// 1168 (nothing found).
int ReplaceRichEditText(const QString& placeholder, const QString& replacement, QTextBrowser* box);

// Texts in UTF-8 as QString and back.
inline QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace installer
