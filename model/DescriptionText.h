#pragma once
// Descriptions prepared for tool tips.

#include <QString>

// Every "\n\n" gains a blank after it; a text of 40 or more characters is then rebuilt word by
// word (split at blanks), each word followed by a blank unless it ends with a line break, with a
// "\n" once the current line passes 40 characters.
QString WrapDescription(const QString& text);
