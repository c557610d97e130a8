#pragma once
// Shared set-up of the content tests: they read the factory catalogue that the build staged in
// <build>/share (the target emulsor_factory_content runs before them) and the tables in the
// repository's content/ folder. Preferences go to a temporary folder.

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

#include "content/FactoryTables.h"
#include "imaging/core/VLImageBuffer.h"
#include "model/Filter.h"
#include "model/ParameterSet.h"

// <build>/share/Velmora/Emulsor 5
QString FactoryRoot();

// The repository's content/ folder.
QString ContentFolder();

// The tables, loaded once.
const FactoryTables& Tables();

// One filter for every render, its pipelines' grain seeds fixed at kRenderSeed, so renders differ
// only by their settings and repeat from run to run.
constexpr int32_t kRenderSeed = 1;
const std::shared_ptr<Filter>& RenderFilter();

// The registered defaults of every parameter.
ParameterSet Defaults();

// A main preset loaded from its staged file over the defaults, as the program loads it.
ParameterSet LoadMainPreset(const MainPreset& preset);

// An 8-bit RGB buffer with the image's pixels.
std::shared_ptr<VLImageBuffer> BufferFromImage(const QImage& image);

// The final render of the whole source (8 or 16 bits, as the source) with these parameters.
std::shared_ptr<VLImageBuffer> RenderWhole(const ParameterSet& parameters,
                                           const std::shared_ptr<VLImageBuffer>& source,
                                           const QString& what);
