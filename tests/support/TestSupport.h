#pragma once
// Helpers every test binary may use: waiting for a condition set by another thread, and the
// test process's own preference and data folders.

#include <functional>

// Polls `pred` every millisecond until it holds or `timeoutMs` passes; answers its last value.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

// Points the preferences (both scopes) and the standard folders at a temporary folder of the
// test process, so that no test reads or writes the user's own.
void UseTemporaryPreferences();
