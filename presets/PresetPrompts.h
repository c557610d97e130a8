#pragma once
// The message boxes of the catalogue and the properties dialog: each goes
// through the current prompt with the filter's short name as title.

#include <QString>

#include "system/UserPrompt.h"

// Filter::FilterName of the filter context's filter; empty without a context.
QString FilterShortName();

// Asks with the filter's short name as title and answers the button code.
int AskPreset(UserPrompt::Icon icon, const QString& text, int buttons, int defaultButton,
              UserPrompt::Owner owner = UserPrompt::Owner::kEditorWindow);

// A Yes/No question without icon, Yes the default; true for Yes.
bool AskPresetYesNo(const QString& text);
