/*
 * Turns a raised abort into an exception, and keeps the final render's flag in one atomic that its
 * testers share.
 */
#include "imaging/core/AbortTester.h"

namespace {

std::atomic<bool>& FinalRenderAbortFlag() {
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace

void AbortTester::Test() const {
    if (IsAborted()) {
        throw RenderAbortException();
    }
}

// Clears the flag for existing testers too, so build it before an abort can be raised.
FinalRenderingAbort::FinalRenderingAbort() {
    FinalRenderAbortFlag().store(false, std::memory_order_relaxed);
}

bool FinalRenderingAbort::IsAborted() const {
    return Aborted();
}

void FinalRenderingAbort::SetAborted() {
    FinalRenderAbortFlag().store(true, std::memory_order_relaxed);
}

bool FinalRenderingAbort::Aborted() {
    return FinalRenderAbortFlag().load(std::memory_order_relaxed);
}
