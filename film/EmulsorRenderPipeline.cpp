/*
 * Keeps a render's stage list in step with the filter mode, decides how many regions an area is
 * cut into, and supplies the factory that makes the pipelines. Configure builds stages that refer
 * back to the pipeline, so they must not outlive it. Splitting depends only on its arguments and
 * not on the configured mode, so it needs no earlier Configure call.
 */
#include "film/EmulsorRenderPipeline.h"

#include <QTime>
#include <algorithm>
#include <cmath>

#include "film/BlackAndWhiteMainRenderStage.h"
#include "film/ColorFilmMainRenderStage.h"
#include "film/ParameterLookup.h"
#include "film/SetupRenderStage.h"
#include "model/ParameterKeys.h"
#include "system/Preferences.h"

template <typename T>
EmulsorRenderPipeline<T>::EmulsorRenderPipeline(EmulsorFilter& owner_)
    : owner(owner_), seed(QTime::currentTime().msec()) {}

template <typename T>
EmulsorRenderPipeline<T>::~EmulsorRenderPipeline() {
    setup.reset();
    overlayLayers.Clear();
    borderLayers.Clear();
    // The list belongs to the base class and would otherwise be destroyed after this class's
    // members, although its stages were built with a reference to this object.
    this->stages.clear();
}

template <typename T>
void EmulsorRenderPipeline<T>::Configure(const ParameterSet& parameters) {
    const int mode = GetIntParameter(parameters, Key::FiMO);
    // An unchanged mode keeps the existing stage objects and whatever they hold.
    if (mode == configuredMode) {
        return;
    }
    this->stages.clear();
    if (mode == Code::m7cf) {
        this->stages.push_back(std::make_shared<SetupRenderStage<T>>(*this));
        this->stages.push_back(std::make_shared<ColorFilmMainRenderStage<T>>(*this));
    } else if (mode == Code::m7bw) {
        this->stages.push_back(std::make_shared<SetupRenderStage<T>>(*this));
        this->stages.push_back(std::make_shared<BlackAndWhiteMainRenderStage<T>>(*this));
    }
    configuredMode = mode;
}

template <typename T>
void EmulsorRenderPipeline<T>::Reset(int /*how*/) {
    // Only the remembered mode is cleared; the stages stay in the list until Configure replaces
    // them.
    configuredMode = 0;
}

template <typename T>
void EmulsorRenderPipeline<T>::SplitIntoRegions(std::vector<PixelRect>& regions,
                                                const PixelRect& area,
                                                const ParameterSet& parameters,
                                                const RenderPreferences& preferences) {
    const int mode = GetIntParameter(parameters, Key::FiMO);
    const int count = RegionCountFor(area, preferences.favorSpeedFactor, mode);
    // An empty area gives no regions (SplitIntoTiles needs at least one).
    regions =
        count > 0 ? area.SplitIntoTiles(static_cast<unsigned>(count)) : std::vector<PixelRect>();
}

int RegionCountFor(const PixelRect& area, int favorSpeedFactor, int mode) {
    if (area.IsEmpty()) {
        return 0;
    }
    const double f = std::clamp(favorSpeedFactor * 0.01, 0.0, 1.0);
    // A factor of 50 gives a side of 1250 + 1000 = 2250 for colour, or 2750 for black and white.
    // The largest side is 4000, whose square still fits an int.
    const int side = static_cast<int>(f * 2500) + (mode == Code::m7bw ? 1500 : 1000);
    // 64-bit area: the single-precision quotient is what counts, not a wrapped product.
    const int64_t size = int64_t{area.bottom - area.top} * (area.right - area.left);
    const float quotient = static_cast<float>(size) / static_cast<float>(side * side);
    // Rounding up gives a non-empty area at least one region. For 4000 by 3000 pixels and a side
    // of 2250, 12000000 / 5062500 is about 2.37, so 3 regions.
    return static_cast<int>(std::ceil(quotient));
}

namespace {

// Both sample depths are built together and share the one owner, which each pipeline holds by
// reference, so the filter has to outlive them.
FilterPipelines MakeEmulsorPipelines(EmulsorFilter& owner) {
    FilterPipelines pipelines;
    pipelines.pipeline8 = std::make_shared<EmulsorRenderPipeline<unsigned char>>(owner);
    pipelines.pipeline16 = std::make_shared<EmulsorRenderPipeline<unsigned short>>(owner);
    return pipelines;
}

}  // namespace

void InstallEmulsorPipelines() {
    // Only the function's address is registered; no pipeline is built until the factory is called.
    SetFilterPipelineFactory(&MakeEmulsorPipelines);
}

template class EmulsorRenderPipeline<unsigned char>;
template class EmulsorRenderPipeline<unsigned short>;
