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

// The test binary's application, with resources and temporary preferences. A test environment
// makes it before any fixture, so fixtures may hold widgets as members.
QApplication& App();

// Writes <folder>/<imageFile> (one byte), a thumbnail and the setting file <settingBase>.f1s
// naming the kind, the category, the name and the layer text, as the factory folder holds them.
// Registers the product's parameters first, so the setting reads back.
void WriteTexture(const QString& folder, const QString& imageFile, const QString& settingBase,
                  const QString& kind, const QString& category, const QString& name,
                  const QString& layerText);

// A texture-layer text with the file name, opacity, zoom and enabled flag.
QString LayerText(const QString& fileName, double opacity = 1.0, double zoom = 1.0,
                  bool enabled = true);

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
