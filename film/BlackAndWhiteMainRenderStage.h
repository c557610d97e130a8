#pragma once
// BlackAndWhiteMainRenderStage: the main stage of the black-and-white mode (weight 1). Its tasks
// (see CreateMainTasks) render every tile they take through the black-and-white chain:
//
//   colour filter (0 - 0.05), conversion to gray (0.05 - 0.075), [gray copy when the output
//   intensity is below 1], vignette (0.075 - 0.15), tone curve, focus (0.35 - 0.5), [clamp when
//   the tile has alpha], effects textures (0.5 - 0.6), grain (0.6 - 0.8, unless disabled),
//   output-intensity blend, border textures (0.8 - 0.9), split toning back to colour
//   (0.9 - 1.0, ink strengths times the output intensity), write-back, composite.
//
// The ranges are shares of the tile's progress; a step that does not run leaves its range
// unreported. The colour working image has the source's layout, the gray one a single gray
// channel plus the tile's alpha. Cancellation is tested inside the kernels only.

#include <memory>

#include "film/FilmRenderStage.h"

template <typename T>
class BlackAndWhiteMainRenderStage : public FilmRenderStage<T> {
public:
    using FilmRenderStage<T>::FilmRenderStage;

    void CreateTasks(typename RenderStage<T>::TaskList& tasks, int threadCount,
                     RenderStageContext<T>& context) override;
};

template <typename T>
class BlackAndWhiteMainRenderStageTask : public FilmMainRenderStageTask<T> {
public:
    using FilmMainRenderStageTask<T>::FilmMainRenderStageTask;

protected:
    void RenderTile(Image<T>& tile, ProgressUpdateSink* sink) override;
};

// The layout of the gray working image for a tile layout.
PixelLayout GrayWorkingLayout(const PixelLayout& tile);

extern template class BlackAndWhiteMainRenderStage<unsigned char>;
extern template class BlackAndWhiteMainRenderStage<unsigned short>;
extern template class BlackAndWhiteMainRenderStageTask<unsigned char>;
extern template class BlackAndWhiteMainRenderStageTask<unsigned short>;
