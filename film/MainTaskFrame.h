#pragma once
// The frame both main-stage tasks run their chain in: the source goes into the tile, a working
// rectangle (tile plus film margin, within the source and the selection) is converted to float,
// the chain works on it, the result is written back with clamping, and the tile is composited
// over the source under the selection when the plan says so.
//
// Rectangles are in output pixels (the region image's coordinates); the source is the running
// stage's input image and the selection the context's mask at output scale.

#include "film/FilmRenderPlan.h"
#include "imaging/core/Image.h"
#include "imaging/core/PixelConversion.h"
#include "render/RenderStageContext.h"

// The source pixels of the tile go into the tile (pixels outside the source keep what the
// region image holds).
template <typename T>
void CopySourceIntoTile(const RenderStageContext<T>& context, Image<T>& tile) {
    if (context.inputImage) {
        tile.CopyRegionFrom(*context.inputImage, context.inputImage->Bounds());
    }
}

// The tile grown by the margin, within the source's and the selection's bounds; empty without a
// source.
template <typename T>
PixelRect MainTaskWorkingRect(const RenderStageContext<T>& context, const PixelRect& tile,
                              int margin) {
    if (!context.inputImage) {
        return PixelRect();
    }
    PixelRect working = tile.Inflated(margin).Intersected(context.inputImage->Bounds());
    if (context.scaledMask != nullptr) {
        working = working.Intersected(context.scaledMask->Bounds());
    }
    return working;
}

// The tile blended back towards the source under the selection, over the tile's bounds.
template <typename T>
void CompositeTileUnderMask(const RenderStageContext<T>& context, const FilmRenderPlan& plan,
                            Image<T>& tile) {
    if (!plan.composite || context.scaledMask == nullptr || !context.inputImage) {
        return;
    }
    const PixelRect area = tile.Bounds()
                               .Intersected(context.scaledMask->Bounds())
                               .Intersected(context.inputImage->Bounds());
    if (area.IsEmpty()) {
        return;
    }
    CompositeOverOriginal(area, *context.inputImage, *context.scaledMask, tile);
}
