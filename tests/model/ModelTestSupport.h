#pragma once
// Shared set-up of the model tests: the product's parameters are registered
// once per process (as the application does when it makes its first filter),
// data folders point into a temporary folder, and the user-interface language
// is fixed so that localised choices do not depend on the machine.

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <ostream>

#include "model/Filter.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/ParameterSet.h"

// Readable failure output for Qt values.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QVariant& value, std::ostream* out) {
    *out << value.metaType().name() << '(' << value.toString().toStdString() << ')';
}

// The filter made for the whole test process.
std::shared_ptr<Filter> TestFilter();

// A temporary folder for the whole test process (the all-users data folder
// points below it).
QString TestDataRoot();

// Keys tests register for themselves start with "z", which no product key
// does, so table checks can tell them apart.
constexpr bool IsTestKey(int key) {
    return ((static_cast<unsigned>(key) >> 24) & 0xFF) == 'z';
}

// Sets the user-interface language for one test and restores the default.
class UiLanguage {
public:
    explicit UiLanguage(const char* localeName) { QLocale::setDefault(QLocale(localeName)); }
    ~UiLanguage() { QLocale::setDefault(QLocale(QLocale::C)); }
    UiLanguage(const UiLanguage&) = delete;
    UiLanguage& operator=(const UiLanguage&) = delete;
};
