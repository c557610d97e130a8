#pragma once
// What every effect kernel is handed besides its prepared values and its float image: the abort
// tester it asks as it works (RenderAbortException unwinds the task) and the sink it reports its
// own 0..1 into. A step's share of the task's progress is a ProgressRange the caller points the
// sink at; the sink may be null (bands of a split step, tests), the tester never is
// (DummyAbortTester never stops).

#include "imaging/core/AbortTester.h"
#include "imaging/core/Progress.h"

struct KernelControl {
    const AbortTester& abort;
    ProgressUpdateSink* progress = nullptr;
};
