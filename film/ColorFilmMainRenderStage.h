#pragma once
// ColorFilmMainRenderStage: the main stage of the colour-film mode (weight 1). Its tasks (see
// CreateMainTasks) render every tile they take through the colour-film chain:
//
//   abort test, [output-intensity copy when below 1], [infrared copy when IRco is not 0],
//   vignette, dye strips, per-channel tone curves, colour filter with saturation, split toning,
//   [infrared], focus, clamp, effects textures, grain (unless disabled), output-intensity blend,
//   border textures, write-back, composite.
//
// Both copies hold the unprocessed tile. Progress is cut into ten slices weighted by the active
// effects (ColorFilmProgressSlices). The working image has the tile's layout.

#include <memory>

#include "film/FilmRenderStage.h"

template <typename T>
class ColorFilmMainRenderStage : public FilmRenderStage<T> {
public:
    using FilmRenderStage<T>::FilmRenderStage;

    void CreateTasks(typename RenderStage<T>::TaskList& tasks, int threadCount,
                     RenderStageContext<T>& context) override;
};

template <typename T>
class ColorFilmMainRenderStageTask : public FilmMainRenderStageTask<T> {
public:
    using FilmMainRenderStageTask<T>::FilmMainRenderStageTask;

protected:
    void RenderTile(Image<T>& tile, ProgressUpdateSink* sink) override;
};

extern template class ColorFilmMainRenderStage<unsigned char>;
extern template class ColorFilmMainRenderStage<unsigned short>;
extern template class ColorFilmMainRenderStageTask<unsigned char>;
extern template class ColorFilmMainRenderStageTask<unsigned short>;
