#pragma once
// BlackAndWhiteMainRenderStage: the main stage of the black-and-white mode (weight 1). It splits
// the region image into the requested number of tiles and makes one task per non-empty tile; the
// tasks read the pipeline's black-and-white curve lookup, both texture layer lists, the grain
// switch and the seed.
//
// The black-and-white effects join later: until then a task's Run is a pass-through that copies
// the source pixels of its tile into the tile and reports its progress.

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
class BlackAndWhiteMainRenderStageTask : public TileRenderStageTask<T> {
public:
    using TileRenderStageTask<T>::TileRenderStageTask;

    VLResult Run() override;
};

extern template class BlackAndWhiteMainRenderStage<unsigned char>;
extern template class BlackAndWhiteMainRenderStage<unsigned short>;
extern template class BlackAndWhiteMainRenderStageTask<unsigned char>;
extern template class BlackAndWhiteMainRenderStageTask<unsigned short>;
