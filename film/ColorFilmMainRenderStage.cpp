#include "film/ColorFilmMainRenderStage.h"

#include "film/PassThroughTile.h"

template <typename T>
void ColorFilmMainRenderStage<T>::CreateTasks(typename RenderStage<T>::TaskList& tasks,
                                              int threadCount, RenderStageContext<T>& context) {
    CreateTileTasks<T>(tasks, threadCount, context, [this, &context](auto view) {
        return std::make_shared<ColorFilmMainRenderStageTask<T>>(this, &context, std::move(view));
    });
}

template <typename T>
VLResult ColorFilmMainRenderStageTask<T>::Run() {
    if (!this->tile) {
        return VLResult::kSuccess;
    }
    if (this->context->abortTester != nullptr) {
        this->context->abortTester->Test();
    }
    CopySourceIntoTile(*this->context, *this->tile);
    this->ReportProgress(1.0);
    return VLResult::kSuccess;
}

template class ColorFilmMainRenderStage<unsigned char>;
template class ColorFilmMainRenderStage<unsigned short>;
template class ColorFilmMainRenderStageTask<unsigned char>;
template class ColorFilmMainRenderStageTask<unsigned short>;
