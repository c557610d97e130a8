#include "film/BlackAndWhiteMainRenderStage.h"

#include "film/PassThroughTile.h"

template <typename T>
void BlackAndWhiteMainRenderStage<T>::CreateTasks(typename RenderStage<T>::TaskList& tasks,
                                                  int threadCount, RenderStageContext<T>& context) {
    CreateTileTasks<T>(tasks, threadCount, context, [this, &context](auto view) {
        return std::make_shared<BlackAndWhiteMainRenderStageTask<T>>(this, &context,
                                                                     std::move(view));
    });
}

template <typename T>
VLResult BlackAndWhiteMainRenderStageTask<T>::Run() {
    if (!this->tile) {
        return VLResult::kSuccess;
    }
    CopySourceIntoTile(*this->context, *this->tile);
    if (this->context->abortTester != nullptr) {
        this->context->abortTester->Test();
    }
    this->ReportProgress(1.0);
    return VLResult::kSuccess;
}

template class BlackAndWhiteMainRenderStage<unsigned char>;
template class BlackAndWhiteMainRenderStage<unsigned short>;
template class BlackAndWhiteMainRenderStageTask<unsigned char>;
template class BlackAndWhiteMainRenderStageTask<unsigned short>;
