#pragma once
// ColorFilmMainRenderStage: the main stage of the colour-film mode (weight 1). It splits the
// region image into the requested number of tiles and makes one task per non-empty tile; the
// tasks read the pipeline's colour curve lookup, both texture layer lists, the grain switch and
// the seed.
//
// The colour-film effects join later: until then a task's Run is a pass-through that copies the
// source pixels of its tile into the tile, checks for a stop and reports its progress.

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
class ColorFilmMainRenderStageTask : public TileRenderStageTask<T> {
public:
    using TileRenderStageTask<T>::TileRenderStageTask;

    VLResult Run() override;
};

extern template class ColorFilmMainRenderStage<unsigned char>;
extern template class ColorFilmMainRenderStage<unsigned short>;
extern template class ColorFilmMainRenderStageTask<unsigned char>;
extern template class ColorFilmMainRenderStageTask<unsigned short>;
