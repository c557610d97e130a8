#pragma once
// PreviewView: the view on the preview scene. The scene holds the zoom; the view keeps its matrix
// a uniform scale by it, owns the scroll position and the mouse tools (hand, zoom in with click
// and box, zoom out, the in-preview tool), zooms around the cursor with the wheel, shows the
// unfiltered image while the left button is held, runs the context menu its owner attaches and
// takes file drops in standalone mode. Whatever changes what is visible flags the scene for a new
// set-up and emits geometryChanged(RedrawGeometryChanged).
//
// Zoom counts device-independent pixels. The view takes no focus: the window forwards Control
// and Alt key events and calls spacePressed/spaceReleased. GUI thread only.

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QList>
#include <QPointF>
#include <QTimer>
#include <QUrl>

#include "model/IHostAdapter.h"
#include "preview/Preview.h"
#include "preview/RedrawReason.h"

class QMenu;

// Tools of the view (selected tool and current tool mode).
enum PreviewTool : int {
    ToolNone = 0,
    ToolHand = 1,
    ToolZoomIn = 2,
    ToolZoomOut = 3,
    ToolInPreview = 4,
};

// The zoom steps, largest first.
extern const double kPreviewZoomSteps[25];
// The next step above (below) z, or the largest (smallest) step when there is none.
double NextZoomStepUp(double z);
double NextZoomStepDown(double z);

// The process-wide flag the window's key filter keeps: Space or Backslash is held.
bool HandKeyDown();
void SetHandKeyDown(bool down);

class PreviewView : public QGraphicsView {
    Q_OBJECT

public:
    static constexpr int kWheelRunMs = 200;
    static constexpr int kClickSlop = 5;

    PreviewView(IHostAdapter* source, Preview* scene, QWidget* parent = nullptr);
    ~PreviewView() override;

    void ResetSceneRect();
    // True when ResetSceneRect would leave the view as it is: the scene has the output's size
    // and the view is fitted at the zoom a new fit would give.
    bool ResetKeepsView() const;
    void SetContextMenu(QMenu* menu) { contextMenu = menu; }
    Preview* PreviewScene() const { return preview; }

    IHostAdapter* source = nullptr;
    QElapsedTimer wheelClock;
    QPointF wheelAnchor;
    QPoint boxStart;
    QPoint boxEnd;
    bool boxActive = false;
    int selectedTool = ToolNone;
    int toolMode = ToolNone;
    QMenu* contextMenu = nullptr;
    QTimer antsTimer;
    int antsPhase = 0;
    QElapsedTimer antsClock;
    qint64 antsNextStep = -100;
    bool fit = false;
    bool overItem = false;

signals:
    void geometryChanged(RedrawReason reason);
    void droppedData(QList<QUrl> urls);
    void previewEntered(QEvent* event);
    void previewLeft(QEvent* event);
    void StepZoom(double new_zoom);
    void BoxZoom(double zoom);
    void ZoomWasFit(double zoom);
    void ZoomWasSetToOneToOne();

public slots:
    void ZoomIn();
    void ZoomOut();
    void ZoomFit();
    void ZoomOneToOne();
    void ZoomInArea(QPoint P0, QPoint P1);
    void recenterView(double RelativeX, double RelativeY);
    void useHandDrag();
    void useZoomTool();
    void useInPreviewTool();
    void setZoomLevel(double zoom);
    void spacePressed();
    void spaceReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    Preview* preview = nullptr;
    bool adjusting_ = false;

    void ApplyZoom();
    void InitialZoom();
    // The zoom that fits the scene into the view, before the scene's own limits.
    double FitZoom() const;
    void RefreshCursor();
    // The box's corners, ordered and clamped to the image on screen.
    void BoxCorners(QPoint& p, QPoint& q) const;
    // One step in the direction, with the signals of ZoomIn/ZoomOut when the zoom changed.
    void StepZoomBy(bool up);
    void SetScrollBars(Qt::ScrollBarPolicy policy);
};
