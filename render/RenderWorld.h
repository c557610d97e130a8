#pragma once
// What a render reads of the world outside its pixels and parameters: the image source, the
// current file, whether the host takes output on a new layer, and the preferences that change
// a render. The driving thread builds it when it makes a request (a RenderJob, a preview
// request) and hands it on; stages and their tasks read their copy and never the filter
// context, the preference store or the image source itself, so the pool threads touch nothing
// the GUI thread may change meanwhile.

#include <QString>
#include <cstdint>

class Filter;
class IHostAdapter;

// The preferences a render reads, with their stored defaults.
struct RenderPreferences {
    bool outputOnNewLayer = true;    // "FilterDialog/Output On New Layer"
    bool grainDisabled = false;      // "FilterDialog/<filter name>/Disable Grain"
    int favorSpeedFactor = 50;       // "Favor Speed Factor"
    bool progressivePreview = true;  // "FilterDialog/<filter name>/Use Progressive Preview"
};

struct RenderWorld {
    IHostAdapter* imageSource = nullptr;  // not owned; asked on the driving thread only
    int32_t currentFileIndex = 0;         // added to the grain and noise seeds
    bool newLayerAvailable = false;       // IHostAdapter::NewLayerAvailable
    RenderPreferences preferences;
};

// Reads the preferences for the filter of that name. Driving thread only.
RenderPreferences ReadRenderPreferences(const QString& filterName);

// The world of the filter context: its image source, that source's current file and new-layer
// offer, and the preferences for `filter` (the context's filter when null). Without a context or
// image source the fields keep their defaults. Driving thread only.
RenderWorld CurrentRenderWorld(const Filter* filter = nullptr);
