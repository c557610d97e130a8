#pragma once
// Preview: the scene behind the editor's central preview. It shows what the tile renderer made of
// the visible area, on the background colour, with a matte under transparent images, a drop
// shadow, the unfiltered image (whole while showOriginal is on, or one half of a split view), the
// file's path below the image and a progress bar while a slow full-resolution pass runs.
//
// The scene never renders pixels. Anything that changes what is visible sets needsSetup; the next
// background pass sets the renderer up for the visible rectangle and zoom (rendererReady); the
// window's pacing then calls RunFilterStep1 and RunFilterStep2, and the renderer's
// newPixmapAvailable repaints the scene.
//
// Coordinates: scene coordinates are output-size pixels; every pass resets the painter's
// transform and draws in the first view's viewport pixels (device-independent), pixmaps at their
// logical size. Zoom is viewport (logical) pixels per image pixel, so 1:1 shows one image pixel
// per logical pixel; the renderer's pixmaps hold the screen's device pixels, so a screen of two
// device pixels per logical pixel shows the render at its full sharpness.
//
// Errors: a failure while setting up or painting sets errorState and shows one message box after
// the paint pass (never inside it); while errorState holds and nothing changed, passes paint
// nothing. The renderer's own errors reach showError directly. One box at a time.
//
// GUI thread only.

#include <QColor>
#include <QFont>
#include <QGraphicsScene>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTimer>
#include <functional>

#include "model/IHostAdapter.h"
#include "model/ParameterSet.h"
#include "preview/ShadowFrame.h"
#include "render/TileRenderer.h"

enum SPLITMODE : int {
    NO_SPLIT = 0,
    HORIZONTAL = 1,
    VERTICAL = 2,
    HORIZONTAL_BA = 3,
    VERTICAL_BA = 4,
};

// "NO_SPLIT", "HORIZONTAL", ...: the name the usage keys carry.
QString SplitModeName(SPLITMODE mode);

class Preview : public QGraphicsScene {
    Q_OBJECT

public:
    static constexpr double kMinimumZoom = 0.01;
    static constexpr double kMaximumZoom = 32.0;

    Preview(QObject* parent, IHostAdapter* source);
    ~Preview() override;

    // Clamps to 0.01..32 and stores; false when that equals the current zoom. The image then
    // keeps at least 3 viewport pixels on each side.
    bool SetZoom(double z);
    // Whether the running and finished renders stay valid now that the image source's reduced
    // copies have changed (TileRenderer::KeepPassesForNewSource); false when the scene is in its
    // error state or the check itself fails.
    bool KeepRenderForNewSource();
    // The scene rectangle from the output size, a new set-up, the label of the current file.
    void ResetScene();
    QColor SplitSettings() const { return backgroundColor; }
    void DrawDropShadow(QPainter& painter, int x, int y, int w, int h) const;

    // Sizes of the label below the image.
    QSize LabelSize() const { return labelSize; }

    IHostAdapter* source = nullptr;
    double zoom = 0.0;
    bool needsSetup = true;
    bool showOriginal = false;
    TileRenderer renderer;
    QPoint imageOrigin;
    bool rendererReady = false;
    SPLITMODE splitMode = NO_SPLIT;
    bool errorDialogOpen = false;
    bool errorState = false;
    ParameterSet lastParameters;
    double progress = 0.0;
    QFont labelFont;
    QSize labelSize{-1, -1};
    QString labelText;
    bool painting = false;
    QTimer progressTimer;
    bool progressShown = false;
    ShadowFrame shadow;
    QColor backgroundColor{140, 140, 140, 255};
    // The file whose first full-resolution frame was last drawn; the debugger output names each
    // image once when its first full frame is on screen.
    QString fullFrameShownFor;

signals:
    void CurrentRectangleChanged(QRectF Footprint);
    void CurrentZoomChanged(double newZoom);
    void forcePipelineRerun();
    void PreviewProcessingDone();

public slots:
    void GeometryHasChanged();
    void abortRendering();
    void RunFilterStep1();
    void RunFilterStep2();
    void setSplitMode(SPLITMODE mode);
    void setShowOriginal(bool on);
    bool isShowOriginal() const { return showOriginal; }
    void allDone();
    void forwardRerunRequest();
    void updateProgress();
    void setBackgroundColor(const QColor& color);
    void showError(PreviewErrorException error);

protected:
    void drawBackground(QPainter* painter, const QRectF& exposed) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    // What a pass draws once its set-up is done (background pass steps 5 to 11).
    void PaintImage(QPainter& painter, const QRectF& exposed, bool setup);
    // Failure of a pass: errorState, the box after the pass, no set-up pending.
    void FailDuringPaint(const PreviewErrorException& error);
    void FailOutsidePaint(const PreviewErrorException& error);
    // Runs a render step, turning its failures into the error state and the box.
    void RunStep(const std::function<void()>& step);
    QRect ViewportRect() const;
    // Device pixels per logical pixel of the first view's viewport (1 without a view).
    double DeviceRatio() const;
    QPoint ToScreen(QPoint viewportPoint) const;
    void FullUpdate() { update(QRectF()); }
};
