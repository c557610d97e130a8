#pragma once
// Progress sinks of long operations. A sink receives fractions, normally 0..1 (values are
// forwarded unclamped). Sinks are not owned by whoever reports into them.
//
// Threads: RenderStageTaskProgress is written by a worker and read by the GUI thread; its value
// is a relaxed atomic. The other sinks belong to one thread.

#include <atomic>

class ProgressUpdateSink {
public:
    virtual void Update(double fraction) = 0;
    virtual ~ProgressUpdateSink() = default;
};

// Maps 0..1 onto from..to of a target sink.
class ProgressRange : public ProgressUpdateSink {
public:
    ProgressUpdateSink* target = nullptr;
    double from = 0.0;
    double to = 1.0;

    ProgressRange() = default;
    ProgressRange(ProgressUpdateSink* target_, double from_, double to_)
        : target(target_), from(from_), to(to_) {}

    void Set(ProgressUpdateSink* target_, double from_, double to_) {
        target = target_;
        from = from_;
        to = to_;
    }

    // Forwards from + (to - from) * x; does nothing without a target.
    void Update(double x) override;
};

// The latest fraction one render task reported.
class RenderStageTaskProgress : public ProgressUpdateSink {
public:
    void Update(double x) override { value_.store(x, std::memory_order_relaxed); }
    double Value() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<double> value_{0.0};
};
