/*
 * Schedules two preview tiles, a reduced and a full-resolution one, so that a quick picture can
 * come before the exact one. Setup turns the view's geometry into one request for both tiles, and
 * Step1 then starts a pass. From there control moves through tile signals and timers: the end of
 * the reduced pass queues the full-resolution pass, and a pass that finds a tile still busy comes
 * back by timer. The tiles' resultStale and readPending flags decide which pixmap the scene gets,
 * while lowResPending marks a reduced pass that has yet to start.
 */
#include "render/TileRenderer.h"

#include <QSize>
#include <cmath>
#include <new>

#include "imaging/ResamplingFilters.h"
#include "model/GeneralFilter.h"
#include "system/Preferences.h"

TileRenderer::TileRenderer(QObject* parent)
    : QObject(parent), lowResTile(3.0, FilterTriangle), fullResTile(1.0, FilterDirect) {
    connect(&lowResTile, &PreviewTile::processDone, this, &TileRenderer::LowResProcessingDone);
    connect(&fullResTile, &PreviewTile::processDone, this, &TileRenderer::FullResProcessingDone);
    connect(&lowResTile, &PreviewTile::renderingError, this, &TileRenderer::processError);
    connect(&fullResTile, &PreviewTile::renderingError, this, &TileRenderer::processError);
    connect(&lowResTile, &PreviewTile::forcePipelineRerun, this,
            &TileRenderer::forwardRerunRequest);
    connect(&fullResTile, &PreviewTile::forcePipelineRerun, this,
            &TileRenderer::forwardRerunRequest);
    // The timer repeats, so ProcessFullRes runs at every tick until StartFullResPass finds both
    // tiles idle and stops it.
    connect(&pollTimer, &QTimer::timeout, this, &TileRenderer::ProcessFullRes);
}

bool TileRenderer::ProgressivePreviewEnabled() {
    return CurrentRenderWorld().preferences.progressivePreview;
}

QPoint TileRenderer::Setup(const QRectF& exposed, const QRectF& scene, const QRectF& viewport,
                           double zoom, double deviceRatio, const RenderWorld& world) {
    const double ratio = deviceRatio > 0.0 ? deviceRatio : 1.0;
    const double deviceZoom = zoom * ratio;
    // The limit applies to device pixels: zoom 1.5 at ratio 2 gives 3.0, so the reduced pass is
    // skipped.
    progressive = world.preferences.progressivePreview && deviceZoom < 2.0;
    const QRectF visible = exposed.intersected(scene);
    const int viewWidth = static_cast<int>(viewport.width());
    const int viewHeight = static_cast<int>(viewport.height());
    // Where the image sits is decided in logical pixels, what the tiles render in device pixels:
    // the scaled image takes `ratio` device pixels for each of its logical ones, so that it ends
    // on a logical pixel's edge, where its shadow begins.
    const QSize scaled = PreviewTile::ScaledImageSize(zoom);
    // Rounds to the nearest device pixel, so 333 logical pixels at ratio 1.5 (499.5) become 500;
    // the lower bound of 1 keeps a tiny image from vanishing.
    const QSize deviceScaled(std::max(1, static_cast<int>(std::lround(scaled.width() * ratio))),
                             std::max(1, static_cast<int>(std::lround(scaled.height() * ratio))));

    QPoint offset;
    double left = 0.0;
    double top = 0.0;
    double width = deviceScaled.width();
    double height = deviceScaled.height();
    // Each direction is decided on its own. An image wider than the view renders just its visible
    // part, with the left edge rounded and the width cut to whole device pixels: x 100.6 and width
    // 400.7 at device zoom 1 give 101 and 400. An image that fits renders at full width and is
    // centred instead: 500 in a view of 800 gives offset 150.
    if (viewWidth < scaled.width()) {
        left = std::floor(visible.x() * deviceZoom + 0.5);
        width = static_cast<int>(visible.width() * deviceZoom);
    } else {
        offset.setX((viewWidth - scaled.width()) / 2);
    }
    if (viewHeight < scaled.height()) {
        top = std::floor(visible.y() * deviceZoom + 0.5);
        height = static_cast<int>(visible.height() * deviceZoom);
    } else {
        offset.setY((viewHeight - scaled.height()) / 2);
    }

    // Running passes belong to the old rectangle, so they are cancelled and their times zeroed
    // before the tiles take the new request.
    lowResTile.Cancel();
    fullResTile.Cancel();
    StopAtZero(lowResWatch);
    StopAtZero(fullResWatch);

    const QRectF display(left, top, width, height);
    lowResTile.SetRequest(visible, display, deviceScaled, deviceZoom, ratio, world);
    fullResTile.SetRequest(visible, display, deviceScaled, deviceZoom, ratio, world);
    return offset;
}

void TileRenderer::Step1() {
    if (progressive) {
        lowResPending = true;
        StartLowResPass();
    } else {
        StartFullResPass();
    }
}

void TileRenderer::Step2() {}

void TileRenderer::processError(PreviewErrorException error) {
    emit renderingError(error);
}

void TileRenderer::forwardRerunRequest() {
    emit forcePipelineRerun();
}

void TileRenderer::StartLowResPass() {
    pollTimer.stop();
    fullResTile.Cancel();
    // A cancelled tile can still be rendering here, so the pass tries again later instead of
    // waiting and blocking the GUI thread.
    if (lowResTile.IsRendering() || fullResTile.IsRendering()) {
        lowResPending = true;
        QTimer::singleShot(kLowResRetryMs, this, &TileRenderer::ProcessLowRes);
        return;
    }
    // Cleared before the read, so a read that throws leaves no pending pass behind for a retry
    // still queued.
    lowResPending = false;
    lowResTile.ReadSource();
    lowResWatch.Restart();
    lowResWatch.Start();
    lowResTile.StartStageTasks();
    // The scene draws the reduced tile's unfiltered pixmap while it renders.
    emit newPixmapAvailable();
}

void TileRenderer::StartFullResPass() {
    // Only the full-resolution tile is cancelled; a reduced pass in progress may finish.
    if (lowResTile.IsRendering() || fullResTile.IsRendering()) {
        fullResTile.Cancel();
        pollTimer.start(kFullResPollMs);
        return;
    }
    // Stopped before the read, so a read that throws is not repeated at every tick.
    pollTimer.stop();
    // Timed from the start of the stages, not from the source read.
    fullResWatch.Restart();
    fullResTile.ReadSource();
    fullResWatch.Start();
    fullResTile.StartStageTasks();
}

template <typename Pass>
void TileRenderer::RunFromTimer(Pass pass) {
    // Exceptions must not escape into Qt's event loop, which called the slot. A RenderException
    // ends in the last handler and is reported as kError.
    try {
        pass();
    } catch (const std::bad_alloc&) {
        emit renderingError(PreviewErrorException(VLResult::kOutOfMemory));
    } catch (const RenderAbortException&) {
        // Stopped on purpose: nothing to report.
    } catch (...) {
        emit renderingError(PreviewErrorException(VLResult::kError));
    }
}

void TileRenderer::ProcessLowRes() {
    // Several redraws can queue several retries; the first to start the pass clears the flag and
    // the rest return here.
    if (!lowResPending) {
        return;
    }
    RunFromTimer([this] { StartLowResPass(); });
}

void TileRenderer::ProcessFullRes() {
    RunFromTimer([this] { StartFullResPass(); });
}

void TileRenderer::LowResProcessingDone() {
    if (progressive) {
        // The scene draws the reduced result rather than an older full-resolution one.
        fullResTile.resultStale = true;
    }
    if (lowResWatch.running) {
        lowResWatch.Pause();
    }
    emit newPixmapAvailable();
    // With another reduced pass pending, the full-resolution pass is left for that one to queue.
    // Otherwise the zero delay starts it from the event loop, after this signal's handlers have
    // returned.
    if (!lowResPending) {
        QTimer::singleShot(0, this, &TileRenderer::ProcessFullRes);
    }
}

void TileRenderer::FullResProcessingDone() {
    if (fullResWatch.running) {
        fullResWatch.Pause();
    }
    emit FullResCompleted();
    emit newPixmapAvailable();
}

QPixmap* TileRenderer::CurrentPixmap(QPoint screenPosition) {
    // Best first: the full-resolution result, then the reduced result in progressive mode, then
    // unfiltered pixels from whichever tile has read its source, preferring full resolution.
    if (!fullResTile.resultStale) {
        return fullResTile.GetPixmap(screenPosition);
    }
    if (progressive && !lowResTile.resultStale) {
        return lowResTile.GetPixmap(screenPosition);
    }
    if (!fullResTile.readPending) {
        return fullResTile.SourcePixmap(screenPosition);
    }
    return lowResTile.SourcePixmap(screenPosition);
}

QPixmap* TileRenderer::SourcePixmap(QPoint screenPosition) {
    if (!fullResTile.readPending) {
        return fullResTile.SourcePixmap(screenPosition);
    }
    return lowResTile.SourcePixmap(screenPosition);
}

QPixmap* TileRenderer::OriginalPixmap(QPoint screenPosition) {
    return fullResTile.SourcePixmap(screenPosition);
}

bool TileRenderer::IsFullResSlow() const {
    // The watch starts after the source read, so reading time does not count; exactly 1000 ms is
    // not yet slow.
    return fullResTile.IsRendering() && fullResWatch.ElapsedMs() > kSlowFullResMs;
}

double TileRenderer::FullResProgress() const {
    return fullResTile.IsRendering() ? fullResTile.TotalProgress() : 0.0;
}

void TileRenderer::Abort() {
    lowResTile.Cancel();
    fullResTile.Cancel();
    StopAtZero(lowResWatch);
    StopAtZero(fullResWatch);
}

bool TileRenderer::KeepPassesForNewSource() {
    // The full-resolution tile decides first: if its pixels are outdated, the state of the reduced
    // tile no longer matters.
    if (!fullResTile.SourceStillCurrent()) {
        return false;
    }
    if (lowResTile.SourceStillCurrent()) {
        return true;
    }
    if (lowResTile.IsRendering()) {
        return false;
    }
    // Its result stays on show until the full-resolution one replaces it.
    lowResTile.readPending = true;
    return true;
}

void TileRenderer::StopAtZero(Stopwatch& watch) {
    if (watch.running) {
        watch.Pause();
    }
    watch.Restart();
}
