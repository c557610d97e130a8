#pragma once
// What the control tests share: the one application object, a log of a control's emissions in
// order, and a filter context over a scripted image source whose colour conversion is fixed.

#include <QApplication>
#include <QStringList>
#include <memory>

#include "controls/ParameterControl.h"
#include "model/FakeHostAdapter.h"

#include <ostream>

class IGeneralFilter;

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The test binary's application, with resources and temporary preferences.
QApplication& App();

// "V key=value" for each ValueChanged and "U" for each AddUndoStep, in order.
class EmissionLog {
public:
    explicit EmissionLog(ParameterControl* control);
    QStringList entries;
};

// A scripted source converting RGB to CMYK as C = red, M = green, Y = blue, K = 255 (no ink) and
// back as red = C, green = M, blue = Y; equal modes copy.
class FixedConversionHost : public FakeHostAdapter {
public:
    void ConvertColor(int fromMode, const HostColor& in, int toMode, HostColor& out) override;
};

// A filter context over a host for the life of the object.
class FilterContext {
public:
    explicit FilterContext(IHostAdapter* host);
    ~FilterContext();
    FilterContext(const FilterContext&) = delete;
    FilterContext& operator=(const FilterContext&) = delete;

private:
    IGeneralFilter* m_context;
};
