#pragma once
// Telling running render tasks to stop.
//
// A task calls AbortTester::Test between its steps; Test throws RenderAbortException when the
// tester reports an abort, and the task wrapper turns that into the result code 1, so no
// exception crosses the thread pool. Flags are written on one thread and read on workers without
// locks: they are relaxed atomics.

#include <atomic>
#include <cstdint>
#include <exception>

class RenderException : public std::exception {
public:
    const char* what() const noexcept override { return "render exception"; }
};

// The render is to stop.
class RenderAbortException : public RenderException {
public:
    const char* what() const noexcept override { return "render aborted"; }
};

class AbortTester {
public:
    virtual bool IsAborted() const = 0;
    // Throws RenderAbortException when IsAborted() is true.
    virtual void Test() const;
    virtual ~AbortTester() = default;
};

// Never stops a render.
class DummyAbortTester final : public AbortTester {
public:
    bool IsAborted() const override { return false; }
    void Test() const override {}
};

// Owned by a preview tile, which raises the flag to make its running tasks stop.
class PreviewRenderAbortTester final : public AbortTester {
public:
    bool IsAborted() const override { return stop_.load(std::memory_order_relaxed) != 0; }

    void SetAbort() { stop_.store(1, std::memory_order_relaxed); }
    void ClearAbort() { stop_.store(0, std::memory_order_relaxed); }

private:
    std::atomic<int32_t> stop_{0};
};

// Reads the one process-wide flag of the final render (only one final render runs at a time).
// Building a tester clears the flag; the progress forwarding of the final render raises it.
class FinalRenderingAbort final : public AbortTester {
public:
    FinalRenderingAbort();

    bool IsAborted() const override;

    static void SetAborted();
    static bool Aborted();
};
