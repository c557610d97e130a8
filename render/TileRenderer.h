#pragma once
// TileRenderer: schedules the progressive preview over two preview tiles, a reduced one (a third
// of the display resolution, triangle filter) and a full-resolution one (direct copy or nearest
// pixel).
//
// Cycle per redraw: Setup gives both tiles the visible rectangle and the zoom (and aborts what
// runs); Step1 renders. With progressive preview on (the preference "Use Progressive Preview",
// from the world of every Setup) and a zoom below 2 the reduced tile renders first and the
// full-resolution tile follows as soon as the reduced result is in; otherwise only the
// full-resolution tile renders. The two tiles never render at once: a pass starts only when both
// are idle, and until then the reduced pass retries on a 20 ms single shot and the full-resolution
// pass polls every 5 ms.
//
// Signals: newPixmapAvailable() whenever the scene should draw again, FullResCompleted() when
// the full-resolution pass is done, renderingError() with a tile's error text, and
// forcePipelineRerun() when a tile asks for the render to run again.
//
// Errors: exceptions of a source read or render start (RenderAbortException, RenderException,
// std::bad_alloc) leave Step1 for its caller. Passes started from the timers report them
// instead: out of memory and failed reads as renderingError(), an abort not at all.
//
// GUI thread only; all connections are direct.

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QTimer>

#include "imaging/core/Stopwatch.h"
#include "render/PreviewTile.h"

class TileRenderer : public QObject {
    Q_OBJECT

public:
    // Retry and poll intervals, and the time after which a full-resolution pass counts as slow.
    static constexpr int kLowResRetryMs = 20;
    static constexpr int kFullResPollMs = 5;
    static constexpr int kSlowFullResMs = 1000;

    explicit TileRenderer(QObject* parent = nullptr);

    // Aborts both passes and gives both tiles the new request. `exposed` and `scene` are in image
    // (scene) coordinates, `viewport` gives the view's size and `zoom` its scale, both in the
    // view's (logical) pixels. Returns where the scene draws the pixmaps, in logical pixels: an
    // image smaller than the viewport is centred in that direction. The tiles render at the
    // screen's device pixels, `deviceRatio` of them per logical pixel, and their pixmaps carry
    // that ratio; the progressive pass is decided at that device zoom. Both tiles get the world,
    // whose preferences decide the progressive pass.
    QPoint Setup(const QRectF& exposed, const QRectF& scene, const QRectF& viewport, double zoom,
                 double deviceRatio = 1.0, const RenderWorld& world = CurrentRenderWorld());

    // The filtered pixmap to draw (the best result there is, else an unfiltered one).
    QPixmap* CurrentPixmap(QPoint screenPosition);
    // The unfiltered pixmap of the tile whose source is current.
    QPixmap* SourcePixmap(QPoint screenPosition);
    // The full-resolution tile's unfiltered pixmap.
    QPixmap* OriginalPixmap(QPoint screenPosition);

    // The full-resolution tile renders and its pass has taken over kSlowFullResMs.
    bool IsFullResSlow() const;
    // The full-resolution tile's progress while it renders, else 0.
    double FullResProgress() const;
    // Cancels both tiles and stops both stopwatches at zero.
    void Abort();
    // After the image source's reduced copies have changed: true when the passes may go on, as
    // the full-resolution tile holds the pixels a read would give now (or has not read yet). A
    // finished reduced pass whose pixels are out of date reads again at its next start; one that
    // still renders means false. Exceptions of the reads propagate.
    bool KeepPassesForNewSource();

    // Whether the progressive preview preference is on (default true).
    static bool ProgressivePreviewEnabled();

    bool progressive = false;
    bool lowResPending = false;
    PreviewTile lowResTile;
    PreviewTile fullResTile;
    Stopwatch lowResWatch;
    Stopwatch fullResWatch;
    QTimer pollTimer;

signals:
    void newPixmapAvailable();
    void renderingError(PreviewErrorException error);
    void FullResCompleted();
    void forcePipelineRerun();

public slots:
    // Starts the reduced pass (progressive) or the full-resolution pass.
    void Step1();
    // The second redraw step has nothing to do here.
    void Step2();
    void processError(PreviewErrorException error);
    void forwardRerunRequest();

private slots:
    void ProcessLowRes();
    void ProcessFullRes();
    void LowResProcessingDone();
    void FullResProcessingDone();

private:
    // The reduced pass from the stopping of the poll timer on.
    void StartLowResPass();
    void StartFullResPass();
    // Runs a pass started by a timer, reporting what it throws.
    template <typename Pass>
    void RunFromTimer(Pass pass);
    static void StopAtZero(Stopwatch& watch);
};
