/*
 * Sends messages and questions to one replaceable prompt that the process owns in a slot. The slot
 * starts with the standard-error prompt, and SetPrompt puts a new one there in place of null.
 * CurrentPrompt can therefore dereference the slot without a check.
 */
#include "system/UserPrompt.h"

#include <cstdio>

namespace {

std::unique_ptr<UserPrompt>& PromptSlot() {
    static std::unique_ptr<UserPrompt> prompt = std::make_unique<StandardErrorPrompt>();
    return prompt;
}

}  // namespace

UserPrompt::~UserPrompt() = default;

int StandardErrorPrompt::UnattendedAnswer(const Request& request) {
    if (request.defaultButton != kNoButton) {
        return request.defaultButton;
    }
    if (!request.acceptButton.isEmpty()) {
        return kOk;
    }
    for (const int button : {kOk, kYes}) {
        if ((request.buttons & button) != 0) {
            return button;
        }
    }
    // Takes the lowest set bit: kNo with kCancel answers kNo, which is bit 16. Bit 31 is left out
    // because it is the sign bit of an int.
    for (int bit = 0; bit < 31; ++bit) {
        if ((request.buttons & (1 << bit)) != 0) {
            return 1 << bit;
        }
    }
    return kNoButton;
}

int StandardErrorPrompt::Ask(const Request& request) {
    QString message = request.title.isEmpty() ? request.text : request.title + ": " + request.text;
    if (!request.informativeText.isEmpty()) {
        message += QLatin1Char('\n') + request.informativeText;
    }
    if (!message.endsWith(QLatin1Char('\n'))) {
        message += QLatin1Char('\n');
    }
    const QByteArray utf8 = message.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stderr);
    std::fflush(stderr);
    return UnattendedAnswer(request);
}

UserPrompt& CurrentPrompt() {
    return *PromptSlot();
}

// The caller owns the returned prompt; a reference taken earlier from CurrentPrompt dangles once
// that prompt is dropped.
std::unique_ptr<UserPrompt> SetPrompt(std::unique_ptr<UserPrompt> prompt) {
    if (!prompt) {
        prompt = std::make_unique<StandardErrorPrompt>();
    }
    std::unique_ptr<UserPrompt> previous = std::move(PromptSlot());
    PromptSlot() = std::move(prompt);
    return previous;
}

int ShowPromptMessage(UserPrompt::Icon icon, const QString& title, const QString& text,
                      UserPrompt::Owner owner) {
    UserPrompt::Request request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.owner = owner;
    return CurrentPrompt().Ask(request);
}
