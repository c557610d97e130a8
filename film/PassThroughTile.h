#pragma once
// The frame the main tasks share until the film effects join: the source pixels of the tile go
// into the tile (pixels outside the source keep what the region image holds) and the task
// reports that it is done.

#include "imaging/RenderStage.h"

template <typename T>
void CopySourceIntoTile(const RenderStageContext<T>& context, Image<T>& tile) {
    if (context.inputImage) {
        tile.CopyRegionFrom(*context.inputImage, context.inputImage->Bounds());
    }
}
