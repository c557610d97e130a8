/*
 * Builds one collapsible category from an arrow, a header text and a thumbnail grid, with the
 * grid's scale as the record of how far it is open. Focus events, expand() and contract() start an
 * animation that writes thumbScale, and setThumbScale passes each value on to the grid, the scene
 * rectangle and the arrow. When the animation reaches its end, animationEnded does a pending
 * scroll and asks for pixmaps. One highlight item moves between the hovered headers.
 */
#include "browser/CategoryObject.h"

#include <QApplication>
#include <QBrush>
#include <QFocusEvent>
#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QPropertyAnimation>

#include "app/ScreenMetrics.h"
#include "browser/BrowserItems.h"
#include "browser/SettingsScene.h"
#include "resources/EmulsorResources.h"

namespace {

constexpr int kAnimationMs = 200;
// Just off the resting values, so an opening category shows at once.
constexpr double kOpeningGridScale = 0.01;
// The angle setThumbScale gives for that scale: 90 * 0.01 - 90 = -89.1.
constexpr double kOpeningArrowRotation = -89.1;

QGraphicsRectItem* g_highlight = nullptr;

}  // namespace

QGraphicsRectItem* CategoryObject::HeaderHighlight() {
    if (g_highlight == nullptr) {
        g_highlight = new QGraphicsRectItem;
        g_highlight->setBrush(QBrush(Qt::darkGray));
        g_highlight->setPen(Qt::NoPen);
        g_highlight->setFlag(QGraphicsItem::ItemStacksBehindParent);
        g_highlight->hide();
    }
    return g_highlight;
}

void CategoryObject::HideHighlight() {
    QGraphicsRectItem* highlight = HeaderHighlight();
    // Clearing the parent leaves the item in its scene as a top-level item, so it has to be
    // removed from there too; after that no category or scene owns it and it can be used again.
    highlight->setParentItem(nullptr);
    if (highlight->scene() != nullptr) {
        highlight->scene()->removeItem(highlight);
    }
    highlight->hide();
}

CategoryObject::CategoryObject(const QString& name, SettingsScene* scene)
    : arrow_(new QGraphicsPixmapItem(ResourcePixmap(QStringLiteral(":/icons/D-Arrow-Side-Passive")),
                                     this)),
      header_(new QGraphicsSimpleTextItem(name, this)),
      grid_(nullptr),
      name_(name),
      scene_(scene) {
    arrow_->setPos(5, 6);
    arrow_->setTransformOriginPoint(arrow_->boundingRect().center());
    arrow_->setRotation(-90.0);
    header_->setPos(20, 0);
    // The application's face, as every other text: left to the platform, a family of "*" falls
    // back to a fixed-pitch face under a Japanese locale, Latin letters included.
    QFont font = QApplication::font();
    font.setPointSizeF(10.5);
    header_->setFont(font);
    header_->setBrush(QBrush(Qt::white));
    grid_ = new ThumbGrid(this, scene);
    grid_->setPos(0, ScreenDpiScale(20));
    grid_->setScale(0.0);
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
    setFlag(ItemIsFocusable);
    HeaderHighlight();
    scene->addItem(this);
}

CategoryObject::~CategoryObject() {
    // Child items are deleted with their parent, so the highlight is detached first; otherwise
    // g_highlight would dangle for the other categories.
    if (g_highlight != nullptr && g_highlight->parentItem() == this) {
        HideHighlight();
    }
}

QRectF CategoryObject::boundingRect() const {
    QRectF rect = QRectF(0, 0, width_, 0).united(arrow_->mapRectToParent(arrow_->boundingRect()));
    rect.setHeight(rect.height() + header_->boundingRect().height());
    // mapRectToParent applies the grid's scale, so a collapsed grid adds no height and one at 0.5
    // adds half of its own.
    rect.setHeight(rect.height() + grid_->mapRectToParent(grid_->boundingRect()).height());
    return rect;
}

void CategoryObject::paint(QPainter* /*painter*/, const QStyleOptionGraphicsItem* /*option*/,
                           QWidget* /*widget*/) {}

void CategoryObject::SetWidth(int width) {
    prepareGeometryChange();
    width_ = width;
}

qreal CategoryObject::thumbScale() const {
    return grid_ != nullptr ? grid_->scale() : 0.0;
}

void CategoryObject::setThumbScale(qreal scale) {
    prepareGeometryChange();
    grid_->setScale(scale);
    scene_->UpdateSceneRect();
    arrow_->setRotation(90.0 * scale - 90.0);
}

// The exact comparison works because closing ends on exactly 0.0; a category part way through
// closing still counts as open.
bool CategoryObject::isCollapsed() const {
    return grid_->scale() == 0.0;
}

void CategoryObject::Animate(bool open) {
    if (animation_ != nullptr) {
        animation_->stop();  // deletes it, without its finished()
    }
    auto* animation = new QPropertyAnimation(this, "thumbScale", this);
    animation->setDuration(kAnimationMs);
    if (open) {
        // Opened from just above 0, so the category counts as open from the start.
        prepareGeometryChange();
        grid_->setScale(kOpeningGridScale);
        scene_->UpdateSceneRect();
        arrow_->setRotation(kOpeningArrowRotation);
    }
    // Closing starts from the current scale, so an opening stopped at 0.4 runs from 0.4 to 0
    // without a jump.
    animation->setStartValue(grid_->scale());
    animation->setEndValue(open ? 1.0 : 0.0);
    animating_ = true;
    connect(animation, &QPropertyAnimation::finished, this, &CategoryObject::animationEnded);
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CategoryObject::expand() {
    if (grid_->scale() == 0.0) {
        Animate(true);
    }
}

void CategoryObject::contract() {
    if (grid_->scale() != 0.0) {
        Animate(false);
    }
}

void CategoryObject::animationEnded() {
    // Cleared first, so Animating() is already false during the scene calls below.
    animating_ = false;
    grid_->UpdateDecorations();
    // The scroll waits until no category is animating, since heights still change while one is;
    // until then the flag stays set for a later end.
    if (scene_->EnsureVisiblePending() && !scene_->SelectedKey().isEmpty() &&
        !scene_->AnyCategoryAnimating()) {
        if (SettingThumbnail* thumbnail = scene_->ThumbnailOf(scene_->SelectedKey())) {
            scene_->ScrollTo(thumbnail);
        }
        scene_->SetEnsureVisiblePending(false);
    }
    scene_->RequestVisiblePixmaps();
    if (grid_->scale() != 0.0) {
        scene_->RequestVisiblePixmaps();
    }
}

// Focus serves as the click: gaining it toggles the category, and it is given up at once because
// an item that keeps focus gets no focus-in event for the next click. Focus set with
// OtherFocusReason, the default of setFocus(), does not toggle.
void CategoryObject::focusInEvent(QFocusEvent* event) {
    if (event->reason() != Qt::OtherFocusReason) {
        Animate(grid_->scale() == 0.0);
        if (scene() != nullptr) {
            scene()->setFocusItem(nullptr, Qt::OtherFocusReason);
        }
    }
}

void CategoryObject::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
    QGraphicsRectItem* highlight = HeaderHighlight();
    // Only the strip above the grid counts as the header; reparenting also takes the highlight
    // away from another category.
    if (event->pos().y() < grid_->pos().y()) {
        highlight->setParentItem(this);
        highlight->setRect(arrow_->x(), arrow_->y() - 2, width_ + 5,
                           header_->boundingRect().height() + 4);
        highlight->show();
    } else {
        HideHighlight();
    }
}

void CategoryObject::hoverLeaveEvent(QGraphicsSceneHoverEvent* /*event*/) {
    HideHighlight();
}

void CategoryObject::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    AcceptFileDrag(event);
}

void CategoryObject::dropEvent(QGraphicsSceneDragDropEvent* event) {
    DropFiles(event, [this, event] { QGraphicsObject::dropEvent(event); });
}
