#pragma once
// A prompt for tests: records every box with the thread that asked and answers from a script
// (the last answer repeats; Ok when there is none).

#include <QList>
#include <QThread>
#include <functional>
#include <memory>

#include "system/UserPrompt.h"

class RecordingPrompt : public UserPrompt {
public:
    struct Entry {
        Request request;
        QThread* thread = nullptr;
    };

    int Ask(const Request& request) override {
        entries.append(Entry{request, QThread::currentThread()});
        if (onAsk) {
            onAsk(request);
        }
        if (answers.isEmpty()) {
            return kOk;
        }
        return answers.size() > 1 ? answers.takeFirst() : answers.first();
    }

    QList<Entry> entries;
    QList<int> answers;
    std::function<void(const Request&)> onAsk;  // runs inside the box, before it answers
};

// Installs a RecordingPrompt for its lifetime and restores the previous one.
class ScopedRecordingPrompt {
public:
    ScopedRecordingPrompt() : prompt_(new RecordingPrompt()) {
        previous_ = SetPrompt(std::unique_ptr<UserPrompt>(prompt_));
    }
    ~ScopedRecordingPrompt() { SetPrompt(std::move(previous_)); }
    ScopedRecordingPrompt(const ScopedRecordingPrompt&) = delete;
    ScopedRecordingPrompt& operator=(const ScopedRecordingPrompt&) = delete;
    RecordingPrompt& operator*() { return *prompt_; }
    RecordingPrompt* operator->() { return prompt_; }

private:
    RecordingPrompt* prompt_;
    std::unique_ptr<UserPrompt> previous_;
};
