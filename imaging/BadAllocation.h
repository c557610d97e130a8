#pragma once
// The out-of-memory error that the image code throws where a buffer cannot be had; it is a
// std::bad_alloc (every handler that turns memory exhaustion into -108 catches it) whose text is
// "bad allocation".

#include <new>

class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};
