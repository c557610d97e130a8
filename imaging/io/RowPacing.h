#pragma once
// Row pacing between a codec and the render that feeds it or reads from it, for decodes and
// encodes that run beside a render on their own thread.
//
// A decoder tells RowsDecoded how many rows of its destination are final, from the top, as it
// goes (several times per strip or MCU row, and once at the end); answering false stops the
// decode, which then throws RowsWithdrawn. An encoder asks RowsNeeded for the rows it is about to
// read, from the top; the call blocks until that many rows of its buffer are final, and false
// means they never will be (the render failed or was cancelled): the encode stops and throws
// RowsWithdrawn. Both are called on the codec's thread and must not throw. The codec does the
// same work with or without them, so the pixels and bytes are the same either way.

#include <cstdint>
#include <exception>
#include <functional>

using RowsDecoded = std::function<bool(int32_t rows)>;
using RowsNeeded = std::function<bool(int32_t rows)>;

// A paced decode or encode stopped because its rows were withdrawn; no file was completed.
class RowsWithdrawn : public std::exception {
public:
    const char* what() const noexcept override { return "rows withdrawn"; }
};
