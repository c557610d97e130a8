#pragma once
// The filter's setting as the plug-in carries it: an ordered map from four-character key
// (compared as signed 32-bit integers) to a value of one of five kinds. Typed access throws
// BadParameterCast (a std::bad_cast) when the value holds another kind; int and long are
// distinct kinds. Encoding is the settings record of the host link (no header); decoding reads
// type 2 as int.

#include <cstdint>
#include <map>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include "sdk/FilterPluginSdk.h"

class BadParameterCast : public std::bad_cast {
public:
    const char* what() const noexcept override { return "A parameter has another kind."; }
};

struct LongValue {
    int32_t value = 0;
    friend bool operator==(const LongValue&, const LongValue&) = default;
};

class ParameterValue {
public:
    using Storage = std::variant<std::string, int32_t, LongValue, double, bool>;

    ParameterValue() = default;
    ParameterValue(Storage value) : value_(std::move(value)) {}  // NOLINT

    template <class T>
    const T& As() const {
        const T* held = std::get_if<T>(&value_);
        if (held == nullptr) {
            throw BadParameterCast();
        }
        return *held;
    }
    template <class T>
    bool Holds() const {
        return std::holds_alternative<T>(value_);
    }
    const Storage& Raw() const { return value_; }
    friend bool operator==(const ParameterValue&, const ParameterValue&) = default;

private:
    Storage value_;
};

using ParameterMap = std::map<int32_t, ParameterValue>;

constexpr int32_t ParameterKey(const char (&code)[5]) {
    return static_cast<int32_t>(sdk::FourCC(code));
}

std::vector<uint8_t> EncodeParameterMap(const ParameterMap& map);
ParameterMap DecodeParameterMap(const std::vector<uint8_t>& bytes);

std::string Utf16ToUtf8(const std::u16string& units);
std::u16string Utf8ToUtf16(const std::string& text);
