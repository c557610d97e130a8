#pragma once
// MultipleThumbnailsWidget: the strip of open images. One item per image (its file id in role
// Qt::UserRole), each showing a thumbnail rendered elsewhere with the image's own setting, with a
// soft drop shadow. The strip only decides the order of the renders (the pending item nearest the
// current row first) and turns finished thumbnails into icons.
//
// Selection: click, Shift-click (range), Ctrl-click (toggle); arrow keys step. The strip scrolls
// by dragging (more than 10 pixels), with momentum and a rubber-band edge; its own scroll bar is
// hidden and its range widened so it can overscroll. Its top 4 pixels drag its height, which is
// kept as "FilterDialog"/"BatchWidgetHeight". GUI thread only.

#include <QCursor>
#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QListWidget>
#include <QPoint>
#include <QPropertyAnimation>
#include <QUrl>
#include <memory>
#include <utility>
#include <vector>

#include "imaging/core/Image.h"
#include "preview/ShadowFrame.h"

class QScrollBar;

class MultipleThumbnailsWidget : public QListWidget {
    Q_OBJECT

public:
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kDragThreshold = 10;

    MultipleThumbnailsWidget(QWidget* parent, int minimumEdge, float spacing, int orientation,
                             bool showNames, int unused, bool wrap);
    ~MultipleThumbnailsWidget() override;

    void AddImage(int id, const Image<unsigned char>& thumbnail, const QString& name,
                  const QString& toolTip);
    void UpdateThumbnail(int id, const Image<unsigned char>& thumbnail, bool relayout);
    std::shared_ptr<QIcon> MakeThumbnailIcon(const Image<unsigned char>& thumbnail, int edge);
    // The scale and rectangle of r fitted into (w x fx, h x fy), each at least 10.
    static std::pair<double, QRect> FitScale(const QRect& r, QSize size, double fx, double fy);

    int RebuildPendingList();
    void QueueThumbnail(int id);
    int TakeNextPending();
    // Ids of the selected items, which are queued for new thumbnails.
    void SelectedIds(std::vector<int>& ids);
    // Ids of the selected items, without side effects.
    QList<int> SelectedIndices() const;

    void SetCurrentIndex(int row, QItemSelectionModel::SelectionFlags flags, bool emitSignal,
                         bool animate, bool force);
    void SelectAll(bool on);
    void SelectCurrentOnly();

    int ItemEdge() const { return itemEdge; }
    int StripHeight() const { return stripHeight; }
    int MinScroll() const { return minScroll; }
    int MaxScroll() const { return maxScroll; }
    QScrollBar* StripScrollBar() const { return scrollBar; }
    QPropertyAnimation* ScrollAnimation() const { return scrollAnimation.get(); }
    // Damps a scroll target beyond the natural range to a third of the excess.
    int RubberBand(int target) const;

    QSize sizeHint() const override;
    int heightForWidth(int) const override { return -1; }

signals:
    void CurrentItemChangedSignal(int p_OldIndex, int p_NewIndex);
    void MaximumItemSizeChanged(int p_NewMaximumItemSize);
    void removeSelected();
    void droppedData(QList<QUrl> urls);

public slots:
    void filesRemoved(QList<int> ids);
    void GotoNextImage();
    void GotoPreviousImage();
    void OnRangeChanged(int minRange, int maxRange);
    void OnScrollAnimationFinished() {}
    void ShowContextMenu(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ShadowFrame shadow;
    Qt::MouseButtons pressButtons;
    int itemEdge = 0;
    float spacing = 0.0f;
    int orientation = 1;
    bool showNames = false;
    QList<QListWidgetItem*> pending;
    bool wrap = false;
    bool dragging = false;
    QPoint pressPos;
    int pressValue = 0;
    QScrollBar* scrollBar = nullptr;
    std::shared_ptr<QPropertyAnimation> scrollAnimation;
    QElapsedTimer gestureClock;
    int minScroll = 0;
    int maxScroll = 0;
    int animationDuration = 500;
    std::vector<std::pair<int, qint64>> samples;
    QCursor savedCursor;
    QPoint resizePressGlobal;
    QPoint resizePressPos;
    int resizePressHeight = 0;
    int widthHint = -1;
    int stripHeight = -1;

    QListWidgetItem* ItemById(int id) const;
    int Along(const QPoint& p) const { return orientation == 1 ? p.x() : p.y(); }
    bool ShowsResizeCursor() const;
    void ApplySizing(int width, int height);
    void ClickAt(QListWidgetItem* item, Qt::KeyboardModifiers modifiers);
    void Fling(qint64 t);
};
