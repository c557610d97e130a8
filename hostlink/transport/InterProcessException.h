#pragma once
// The error of a shared object (block, condition, event) that cannot be
// made, opened or waited on. It carries one of the fixed texts of the throw
// sites; the named-mutex errors are plain runtime errors instead.

#include <stdexcept>
#include <string>
#include <utility>

class InterProcessException : public std::exception {
public:
    explicit InterProcessException(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};
