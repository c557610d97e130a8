#pragma once
// Set-up shared by the controls' tests: one QApplication per process, temporary preferences,
// the product's parameters registered, and helpers that write small texture folders.

#include <QApplication>
#include <QDir>
#include <QString>
#include <ostream>

#include "model/ParameterSet.h"

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The process's application, made on first use, with the resources loaded and the
// preferences pointed at a temporary folder.
QApplication& ControlsApp();

// Writes <folder>/<file> (an image file, as empty bytes unless it is a thumbnail) and the
// setting file beside it that names the kind, the category, the name and the layer text.
void WriteTexture(const QString& folder, const QString& imageFile, const QString& settingBase,
                  const QString& kind, const QString& category, const QString& name,
                  const QString& layerText);

// A texture-layer text with the file name, opacity, zoom and enabled flag.
QString LayerText(const QString& fileName, double opacity = 1.0, double zoom = 1.0,
                  bool enabled = true);
