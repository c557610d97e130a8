#pragma once
// CategoryObject: one collapsible category of the preset browser: a disclosure arrow, the
// category text and the grid of its thumbnails below them. It opens and closes with a 200 ms
// animation of its thumbScale property (the grid's scale: 0 collapsed, 1 open); while that
// runs its thumbnails ask for no pixmaps. A category is hidden, never deleted, when none of its
// thumbnails shows. GUI thread only.

#include <QGraphicsObject>
#include <QPointer>
#include <QString>

class QGraphicsPixmapItem;
class QPropertyAnimation;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class SettingsScene;
class ThumbGrid;

class CategoryObject : public QGraphicsObject {
    Q_OBJECT
    Q_PROPERTY(qreal thumbScale READ thumbScale WRITE setThumbScale)

public:
    CategoryObject(const QString& name, SettingsScene* scene);
    ~CategoryObject() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    qreal thumbScale() const;
    void setThumbScale(qreal scale);

    ThumbGrid* Grid() const { return grid_; }
    QString Name() const { return name_; }
    int Width() const { return width_; }
    void SetWidth(int width);
    bool Animating() const { return animating_; }
    QGraphicsPixmapItem* Arrow() const { return arrow_; }
    QGraphicsSimpleTextItem* Header() const { return header_; }

    // The header highlight all categories share (shown over a hovered header).
    static QGraphicsRectItem* HeaderHighlight();

public slots:
    void animationEnded();
    void expand();
    bool isCollapsed() const;
    void contract();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    // Starts the thumbScale animation towards 1 (open) or 0.
    void Animate(bool open);
    static void HideHighlight();

    QGraphicsPixmapItem* arrow_;
    QGraphicsSimpleTextItem* header_;
    ThumbGrid* grid_;
    int width_ = -1;
    QString name_;
    bool animating_ = false;
    // The running animation: a newer one replaces it, so the one started last decides.
    QPointer<QPropertyAnimation> animation_;
    SettingsScene* scene_;
};
