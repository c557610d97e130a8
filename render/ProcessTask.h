#pragma once
// ProcessTask: the map function of every render mapped-reduce. It runs one task and turns
// whatever the task throws into a result code, so that no exception reaches the thread pool:
// RenderAbortException gives 1, std::bad_alloc -108, anything else -1. The task pointer is
// taken by value and released on return. ProcessTask<> (unsigned char) also serves the preview.

#include <memory>
#include <new>

#include "imaging/core/AbortTester.h"
#include "imaging/core/VLResult.h"
#include "render/RenderStage.h"

template <typename T = unsigned char>
struct ProcessTask {
    using result_type = VLResult;

    VLResult operator()(std::shared_ptr<RenderStageTask<T>> task) const noexcept {
        VLResult result = VLResult::kSuccess;
        try {
            result = task->Run();
        } catch (const RenderAbortException&) {
            result = VLResult::kAborted;
        } catch (const std::bad_alloc&) {
            result = VLResult::kOutOfMemory;
        } catch (...) {
            result = VLResult::kError;
        }
        try {
            task.reset();
        } catch (...) {
            // A destructor that throws must not take the pool down either.
            result = VLResult::kError;
        }
        return result;
    }
};
