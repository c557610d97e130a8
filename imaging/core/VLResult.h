#pragma once
// Result codes between worker tasks, the render engine, image sources and the plug-in:
// 0 success, 1 aborted (by the user or a newer request), -1 error, -108 out of memory.
//
// Built from a Code it keeps the value; built from a plain integer (a host's or a library's code)
// it is normalised so that it only ever holds one of the four codes. It converts to int32_t, so
// it compares, switches and prints as an integer.

#include <cstdint>

class VLResult {
public:
    enum Code : int32_t {
        kSuccess = 0,
        kAborted = 1,
        kError = -1,
        kOutOfMemory = -108,
    };

    constexpr VLResult() = default;
    constexpr VLResult(Code code) : code_(code) {}  // NOLINT(google-explicit-constructor)

    // -1..1 and -108 are kept, -12100 becomes -108, -128 (a user's cancel) becomes 1, anything
    // else -1.
    constexpr explicit VLResult(int32_t value) : code_(Normalise(value)) {}

    constexpr int32_t Value() const { return code_; }
    constexpr operator int32_t() const { return code_; }  // NOLINT(google-explicit-constructor)

    static constexpr int32_t Normalise(int32_t value) {
        if (value >= -1 && value <= 1) {
            return value;
        }
        switch (value) {
            case -108:
                return kOutOfMemory;
            case -12100:
                return kOutOfMemory;
            case -128:
                return kAborted;
            default:
                return kError;
        }
    }

private:
    int32_t code_ = kSuccess;
};

// The reduce step of every render mapped-reduce: -108 over -1 over 1 over 0, whatever order the
// tasks finish in. accumulated starts at 0.
void CombineRenderResults(VLResult& accumulated, const VLResult& next);
