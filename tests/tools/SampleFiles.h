#pragma once
// Photograph-like test images and factory settings, made with the project's
// own writers: a smooth outdoor scene (sky, sun glow, hills, water) in 8 or
// 16 bits, an RGB ICC profile with a distinct tone curve per channel, and a
// factory setting file at the place the filter context reads it from.
// Used by the tests and by the sample tool (make_sample.cpp).

#include <QByteArray>
#include <QString>
#include <memory>

#include "imaging/core/VLImageBuffer.h"
#include "model/ParameterSet.h"

// The scene at width x height (3 channels; 16-bit samples use 0..32768).
// `noise` (0..1) adds repeatable fine detail of that amplitude, so the file
// compresses like a real photograph instead of a smooth drawing.
std::shared_ptr<VLImageBuffer> MakeSampleScene(int width, int height, int bytesPerSample,
                                               double noise = 0.0);

// An ICC profile described as "Emulsor Test RGB": sRGB primaries with a
// linear red curve and gamma 2.2 green and blue curves.
QByteArray MakeTestProfile();

// Writes the buffer as a JPEG or TIFF (by suffix) with the profile (none
// when empty) and the resolution. False with the reason in *error.
bool WriteSampleImage(const QString& path, const VLImageBuffer& buffer, const QByteArray& profile,
                      double dpi, QString* error);

// The buffer in the raw form linkpeer's plug-in double reads and writes: int32 width, height,
// bytes per sample and channels, then the rows without padding.
QByteArray RawImageBytes(const VLImageBuffer& image);

// Writes a factory setting of the colour-film mode with the registered
// defaults, named `name` in `category`, below `dataFolder` (what
// EMULSOR_DATA_DIR names) and answers its path; empty on failure.
// `densityPercent` sets the filter density so the setting shows; `overrides` replace values
// last.
QString WriteFactorySetting(const QString& dataFolder, const QString& category, const QString& name,
                            int densityPercent, const ParameterSet& overrides = {});

// Writes an uncompressed 8-bit RGB TIFF of `pages` pages (directories in one chain), each
// width x height and of its own flat colour, with their page numbers. False with the reason in
// *error.
bool WriteMultiPageTiff(const QString& path, int pages, int width, int height, QString* error);

// The directories in the main chain of a TIFF file, as libtiff counts them; 0 when it cannot be
// read.
int CountTiffPages(const QString& path);
