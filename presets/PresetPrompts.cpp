/*
 * Turns a question into a UserPrompt request titled with the current filter's name and hands it to
 * the current prompt.
 */
#include "presets/PresetPrompts.h"

#include "model/GeneralFilter.h"

QString FilterShortName() {
    GeneralFilter* const context = GeneralFilter::Instance();
    // A context that has no filter yet also gives an empty title.
    return context != nullptr && context->GetFilter() ? context->GetFilter()->FilterName()
                                                      : QString();
}

int AskPreset(UserPrompt::Icon icon, const QString& text, int buttons, int defaultButton,
              UserPrompt::Owner owner) {
    UserPrompt::Request request;
    request.title = FilterShortName();
    request.text = text;
    request.icon = icon;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.owner = owner;
    return CurrentPrompt().Ask(request);
}

bool AskPresetYesNo(const QString& text) {
    // Whatever comes back other than kYes counts as No.
    return AskPreset(UserPrompt::Icon::kNone, text, UserPrompt::kYes | UserPrompt::kNo,
                     UserPrompt::kYes) == UserPrompt::kYes;
}
