#include "browser/BrowserItems.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/ScreenMetrics.h"
#include "browser/BrowserHost.h"
#include "browser/CategoryObject.h"
#include "browser/SettingsScene.h"
#include "browser/ThumbnailSizes.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "resources/EmulsorResources.h"

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("QObject", text);
}

// Stored untranslated. FillContextMenu and RunMenuEntry both pass them through Tr, so the text of
// a chosen entry can be compared in whatever language is active.
const char* const kSaveToUser = QT_TRANSLATE_NOOP("QObject", "Save to Users Preset");
const char* const kDelete = QT_TRANSLATE_NOOP("QObject", "Delete");
const char* const kEdit = QT_TRANSLATE_NOOP("QObject", "Edit Name, Category, or Comment");
const char* const kExport = QT_TRANSLATE_NOOP("QObject", "Export");

// A grid's scale below which spinners are not shown.
constexpr double kSpinnerLeastGridScale = 0.1;

}  // namespace

namespace {

// File drags count only when the filter context and its host exist and the host's kind is 1; under
// other hosts the browser takes no files.
bool AcceptsFileDrag(QGraphicsSceneDragDropEvent* event) {
    GeneralFilter* context = GeneralFilter::Instance();
    IHostAdapter* host = context != nullptr ? context->HostAdapter() : nullptr;
    return event->mimeData() != nullptr && event->mimeData()->hasUrls() && host != nullptr &&
           host->HostKind() == 1;
}

}  // namespace

void AcceptFileDrag(QGraphicsSceneDragDropEvent* event) {
    if (AcceptsFileDrag(event)) {
        event->accept();
    }
}

// The condition is tested again on the drop itself. The item's base handler runs first, and
// without an installed window the files go no further.
void DropFiles(QGraphicsSceneDragDropEvent* event, const std::function<void()>& baseDrop) {
    if (!AcceptsFileDrag(event)) {
        return;
    }
    baseDrop();
    if (PresetBrowserWindow* window = CurrentPresetBrowserWindow()) {
        window->urlsDropped(event->mimeData()->urls());
    }
}

// ---- MyPixmapItem

MyPixmapItem::MyPixmapItem(QGraphicsItem* parent)
    : QGraphicsPixmapItem(parent), boxRect_(new QGraphicsRectItem(this)) {}

MyPixmapItem::~MyPixmapItem() = default;

// The box, not the pixmap, is the item's extent, so the hit area and the layout stay the same when
// a pixmap of another shape is swapped in.
QRectF MyPixmapItem::boundingRect() const {
    return {0.0, 0.0, boxWidth_, boxHeight_};
}

// Centres the pixmap in the box and divides by the scale it was made for, which the item's own
// scale then cancels. A 150 x 100 pixmap made for scale 0.5 is drawn 300 x 200 in item units; in a
// 300 x 300 box it starts at (0, 50) and appears as 150 x 100 again.
void MyPixmapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/,
                         QWidget* /*widget*/) {
    const QPixmap& shown = pixmap();
    if (shown.isNull()) {
        return;
    }
    const QSizeF logical = shown.deviceIndependentSize();
    const double w = logical.width() / pixmapScale_;
    const double h = logical.height() / pixmapScale_;
    // The source rectangle is in the pixmap's device pixels while the target is in item units, so
    // a high-density pixmap is drawn whole at its logical size.
    painter->drawPixmap(QRectF((boxWidth_ - w) / 2.0, (boxHeight_ - h) / 2.0, w, h), shown,
                        QRectF(shown.rect()));
}

void MyPixmapItem::SetBoxedPixmap(const QPixmap& shown, double w, double h) {
    // Qt must hear of the change while boundingRect still returns the old box; otherwise the
    // scene's index goes stale and remains of the old picture may stay on screen.
    prepareGeometryChange();
    setPixmap(shown);
    // A scale of 0 would divide by zero here and in paint, so 1 stands in for it.
    const double s = scale() > 0.0 ? scale() : 1.0;
    recordedWidth_ = shown.deviceIndependentSize().width() / s;
    recordedHeight_ = shown.deviceIndependentSize().height() / s;
    boxWidth_ = w;
    boxHeight_ = h;
    boxRect_->setRect(0.0, 0.0, w, h);
    // Kept apart from scale(): when Layout rescales the item later, the old pixmap stretches along
    // with its box until a new one arrives.
    pixmapScale_ = s;
}

// ---- SettingThumbnail

SettingThumbnail::SettingThumbnail(ThumbGrid* grid, SettingsScene* scene)
    : MyPixmapItem(grid), grid_(grid), scene_(scene) {
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
    setFlag(ItemIsFocusable);
}

SettingThumbnail::~SettingThumbnail() = default;

QSize SettingThumbnail::WantedSize() const {
    const QSizeF base = scene_->ThumbnailSize();
    const double ratio = DeviceRatio();
    return {PixelExtent(base.width() * scale() * ratio),
            PixelExtent(base.height() * scale() * ratio)};
}

double SettingThumbnail::DeviceRatio() const {
    return scene_->DeviceRatio();
}

// Records the flag in the item's data and builds a new star instead of changing the old one. The
// event filter comes off first, so the retired star no longer reports to this thumbnail.
void SettingThumbnail::SetFavorite(bool on) {
    setData(ItemData::favs, on);
    if (star_ != nullptr) {
        star_->removeSceneEventFilter(this);
        if (star_->scene() != nullptr) {
            star_->scene()->removeItem(star_);
        }
        star_->setParentItem(nullptr);
        // The star may be the item whose focus event is being handled: delete it later.
        QGraphicsPixmapItem* old = star_;
        star_ = nullptr;
        scene_->RetireItem(old);
    }
    star_ = new QGraphicsPixmapItem(ResourcePixmap(on ? QStringLiteral(":/icons/favorite")
                                                      : QStringLiteral(":/icons/notfavorite")));
    star_->setVisible(on);
    star_->setToolTip(on ? Tr(QT_TRANSLATE_NOOP("QObject", "Remove this preset from favorites"))
                         : Tr(QT_TRANSLATE_NOOP("QObject", "Add this preset to favorites")));
    star_->setAcceptHoverEvents(true);
    // Parenting comes before the filter: Qt installs a scene event filter only on an item that is
    // already in a scene.
    star_->setParentItem(this);
    star_->installSceneEventFilter(this);
    star_->setScale(1.0);
    PlaceDecorations();
    star_->setFlag(ItemIsFocusable);
    star_->setFlag(ItemIgnoresTransformations);
    if (grid_->scale() == 0.0) {
        star_->hide();
    }
}

void SettingThumbnail::DropSpinner() {
    if (spinner_ != nullptr) {
        delete spinner_;
        spinner_ = nullptr;
    }
}

void SettingThumbnail::ResetToPlaceholder() {
    const QSizeF box = ThumbnailBox(scene_->ThumbnailSize());
    SetBoxedPixmap(ThumbnailFactory::Instance()->CurrentPixmap(), box.width(), box.height());
    recordedWidth_ = std::round(recordedWidth_);
    recordedHeight_ = std::round(recordedHeight_);
    if (label_ != nullptr) {
        label_->setPos(0.0, box.height());
    }
    placeholder_ = true;
    DropSpinner();
}

void SettingThumbnail::PlaceDecorations() {
    if (grid_->scale() != 0.0 && scene() != nullptr) {
        if (star_ != nullptr) {
            // The star ignores transformations, so its width is subtracted in scene units and the
            // result is mapped back. For a box 200 wide at scale 0.5 whose left edge is at scene x
            // 100, the right edge is at 200; a star 16 wide goes to 184, which is 168 in item
            // units.
            QPointF corner = mapToScene(boundingRect().topRight());
            corner.rx() -= star_->boundingRect().width() * star_->scale();
            star_->setPos(mapFromScene(corner));
        }
        if (label_ != nullptr) {
            const double s = scale() > 0.0 ? scale() : 1.0;
            // The label ignores transformations too, so its width is the scaled one: a 200-unit
            // box at scale 0.5 gives 100. Its position is still in item units, hence 3 / s, here
            // 6, for a visible gap of 3.
            label_->SetRect(QRectF(0.0, 0.0, BoxWidth() * s, ScreenDpiScale(20)));
            label_->setPos(0.0, BoxHeight() + 3.0 / s);
        }
    }
    // Done last and for closed grids as well, so a recent entry shows no star whatever the callers
    // set before.
    if (star_ != nullptr && Recent()) {
        star_->hide();
    }
}

// Does nothing for hidden thumbnails, before the scene has a valid size, or when a real pixmap of
// the wanted size is already shown. Otherwise it asks the factory and shows a spinner while the
// host has a current file.
void SettingThumbnail::RequestPixmap() {
    if (!isVisible() || !scene_->ThumbnailSizeValid()) {
        return;
    }
    const QSize wanted = WantedSize();
    if (pixmap().size() == wanted && !placeholder_) {
        return;
    }
    const QPixmap shown =
        ThumbnailFactory::Instance()->RequestThumbnail(this, EntryKey(), wanted, DeviceRatio());
    GeneralFilter* context = GeneralFilter::Instance();
    IHostAdapter* host = context != nullptr ? context->HostAdapter() : nullptr;
    // The null check keeps repeated requests from stacking spinners on one thumbnail.
    if (spinner_ == nullptr && host != nullptr && host->CurrentFileIndex() != -1) {
        spinner_ =
            new QGraphicsPixmapItem(ResourcePixmap(QStringLiteral(":/icons/spinning.png")), this);
        spinner_->setPos(0.0, 0.0);
        spinner_->setScale(0.5);
        // With the origin at its centre, a rotation turns the spinner in place.
        spinner_->setTransformOriginPoint(spinner_->boundingRect().center());
        spinner_->setFlag(ItemIgnoresTransformations);
        if (grid_->scale() < kSpinnerLeastGridScale) {
            spinner_->hide();
        }
        scene_->StartSpinners();
    }
    // The returned picture is used only to fill an empty item; an older pixmap stays visible until
    // ReceiveThumbnail replaces it.
    if (pixmap().isNull()) {
        const QSizeF box = ThumbnailBox(scene_->ThumbnailSize());
        SetBoxedPixmap(shown, box.width(), box.height());
    }
}

// The size is compared with what is wanted now, not with what was requested, so a picture that
// comes in after a zoom or a move to another screen is not shown. The spinner goes in either case.
void SettingThumbnail::ReceiveThumbnail(const QPixmap& delivered) {
    if (delivered.size() == WantedSize() && delivered.devicePixelRatio() == DeviceRatio()) {
        const QSizeF box = ThumbnailBox(scene_->ThumbnailSize());
        SetBoxedPixmap(delivered, box.width(), box.height());
        placeholder_ = false;
    }
    DropSpinner();
}

bool SettingThumbnail::sceneEventFilter(QGraphicsItem* watched, QEvent* event) {
    if (watched != star_ || star_ == nullptr) {
        return false;
    }
    switch (event->type()) {
        // The star is focusable, so a press on it arrives here as a focus change. Toggling may
        // replace the star through SetFavorite, so star_ is not touched afterwards, and returning
        // true keeps the event from the old star.
        case QEvent::FocusIn:
            if (PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue()) {
                catalogue->ToggleFavorite(EntryKey());
            }
            return true;
        case QEvent::GraphicsSceneHoverEnter:
            star_->setPixmap(ResourcePixmap(Favorite()
                                                ? QStringLiteral(":/icons/favorite-hover")
                                                : QStringLiteral(":/icons/notfavorite-hover")));
            // Returning false lets the star handle the hover event itself as well.
            return false;
        case QEvent::GraphicsSceneHoverLeave:
            star_->setPixmap(ResourcePixmap(Favorite() ? QStringLiteral(":/icons/favorite")
                                                       : QStringLiteral(":/icons/notfavorite")));
            return false;
        default:
            return false;
    }
}

// The recent test comes first, so a recent entry offers only the export even if its SEus flag is
// set. Entries with neither mark offer a copy into the user presets.
void SettingThumbnail::FillContextMenu(QMenu* menu) const {
    if (Recent()) {
        menu->addAction(Tr(kExport));
    } else if (data(ItemData::SEus).toBool()) {
        menu->addAction(Tr(kDelete));
        menu->addSeparator();
        menu->addAction(Tr(kEdit));
        menu->addAction(Tr(kExport));
    } else {
        menu->addAction(Tr(kSaveToUser));
    }
}

// Finds the operation by comparing the translated text, so each entry added to FillContextMenu
// needs a branch here with the same constant.
void SettingThumbnail::RunMenuEntry(const QString& text) {
    PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue();
    const QString key = EntryKey();
    if (text == Tr(kDelete)) {
        scene_->SetPendingDeletionKey(key);
        // Waits for the event loop, so the deletion starts after this thumbnail's own event
        // handler has returned instead of destroying the item while it is running.
        QTimer::singleShot(0, scene_, &SettingsScene::deleteSettingNow);
    } else if (catalogue == nullptr) {
        return;
    } else if (text == Tr(kSaveToUser)) {
        catalogue->SaveSettingAs(key);
    } else if (text == Tr(kEdit)) {
        catalogue->EditSetting(key);
    } else if (text == Tr(kExport)) {
        catalogue->ExportSetting(key);
    }
}

void SettingThumbnail::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
    QMenu menu;
    FillContextMenu(&menu);
    const QAction* chosen = menu.exec(event->screenPos());
    event->accept();
    // Null when the menu was dismissed. The action belongs to the menu, which lives until this
    // method ends.
    if (chosen != nullptr) {
        RunMenuEntry(chosen->text());
    }
}

void SettingThumbnail::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    AcceptFileDrag(event);
}

void SettingThumbnail::dropEvent(QGraphicsSceneDragDropEvent* event) {
    DropFiles(event, [this, event] { MyPixmapItem::dropEvent(event); });
}

// Shows the star of a preset that is not a favourite for as long as the pointer is over it;
// hoverLeaveEvent hides it again, while a favourite keeps its star.
void SettingThumbnail::hoverEnterEvent(QGraphicsSceneHoverEvent* /*event*/) {
    if (star_ != nullptr && !Favorite() && !Recent()) {
        star_->show();
    }
}

void SettingThumbnail::hoverMoveEvent(QGraphicsSceneHoverEvent* /*event*/) {
    if (star_ != nullptr) {
        star_->show();
        if (Recent()) {
            star_->hide();
        }
    }
}

void SettingThumbnail::hoverLeaveEvent(QGraphicsSceneHoverEvent* /*event*/) {
    if (star_ != nullptr && (!Favorite() || Recent())) {
        star_->hide();
    }
}

void SettingThumbnail::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    scene_->SelectByKey(EntryKey());
    event->accept();
}

void SettingThumbnail::mouseMoveEvent(QGraphicsSceneMouseEvent* /*event*/) {}

// ---- SettingName

SettingName::SettingName(SettingThumbnail* thumbnail) : QGraphicsItem(thumbnail) {
    setFlag(ItemIsFocusable);
    setFlag(ItemIgnoresTransformations);
    setAcceptDrops(true);
}

SettingName::~SettingName() = default;

QRectF SettingName::boundingRect() const {
    return rect_;
}

void SettingName::SetRect(const QRectF& rect) {
    // boundingRect returns rect_, so the scene has to be told before it changes.
    prepareGeometryChange();
    rect_ = rect;
}

void SettingName::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/,
                        QWidget* /*widget*/) {
    const QRectF text = rect_.adjusted(3.0, 3.0, -3.0, -3.0);
    painter->setPen(Qt::white);
    // Names too long for the label lose their middle, which keeps both ends readable. A label 100
    // wide leaves 94 for the text after the margins.
    const QString shown =
        painter->fontMetrics().elidedText(text_, Qt::ElideMiddle, static_cast<int>(text.width()));
    painter->drawText(text, Qt::AlignCenter, shown);
}

void SettingName::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    AcceptFileDrag(event);
}

void SettingName::dropEvent(QGraphicsSceneDragDropEvent* event) {
    DropFiles(event, [this, event] { QGraphicsItem::dropEvent(event); });
}

void SettingName::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The cast holds because the constructor takes a SettingThumbnail as parent; the label must
    // not be moved to another kind of item.
    auto* thumbnail = static_cast<SettingThumbnail*>(parentItem());
    if (auto* scene = qobject_cast<SettingsScene*>(this->scene())) {
        scene->SelectByKey(thumbnail->EntryKey());
    }
    event->accept();
}

// ---- ThumbGrid

ThumbGrid::ThumbGrid(QGraphicsItem* category, SettingsScene* scene)
    : QGraphicsItem(category), scene_(scene) {
    setFlag(ItemIsFocusable);
}

ThumbGrid::~ThumbGrid() = default;

QRectF ThumbGrid::boundingRect() const {
    return {0.0, 0.0, double(width_), double(height_)};
}

void ThumbGrid::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/,
                      QWidget* /*widget*/) {
    painter->drawRoundedRect(QRectF(0.0, 0.0, width_ - 1.0, height_), 8.0, 8.0, Qt::AbsoluteSize);
}

// Creates the thumbnail with its label and star, hidden star included, and files it by name. It
// does not place it: the caller runs Layout afterwards, once for a whole batch if it likes.
SettingThumbnail* ThumbGrid::AddThumbnail(const QString& name, const QString& tooltip) {
    auto* thumbnail = new SettingThumbnail(this, scene_);
    auto* label = new SettingName(thumbnail);
    // Set before SetFavorite, whose call to PlaceDecorations also positions the label.
    thumbnail->label_ = label;
    const QSizeF base = scene_->ThumbnailSize();
    const double labelWidth =
        scene_->ThumbnailSizeValid() ? std::round(std::max(kThumbMinBoxWidth, base.width())) : -1.0;
    label->SetRect(QRectF(0.0, 0.0, labelWidth, 20.0));
    label->setPos(0.0, std::max(kThumbMinBoxHeight, base.height()));
    if (scale() == 0.0) {
        label->hide();
    }
    thumbnail->SetFavorite(false);
    thumbnail->star_->hide();
    const QString tip = tooltip.isEmpty() ? name : QStringLiteral("%1\n\n%2").arg(name, tooltip);
    thumbnail->setToolTip(tip);
    label->setToolTip(tip);
    thumbnail->name_ = name;
    label->SetText(name);

    const QString lower = name.toLower();
    // Finds the first name that sorts after the new one, ignoring case, so the list stays sorted
    // and equal names keep their order of arrival. "Beta" added to alpha, beta, gamma goes between
    // beta and gamma.
    const auto at = std::find_if(items_.begin(), items_.end(), [&lower](SettingThumbnail* t) {
        return t->Name().toLower() > lower;
    });
    items_.insert(at, thumbnail);
    nameIndex_.insert(name, thumbnail);
    return thumbnail;
}

// Deletes the thumbnail together with its child items, so the caller's pointer is dead afterwards.
// It leaves the list and the index first, because the closing Layout walks the list.
void ThumbGrid::RemoveThumbnail(SettingThumbnail* thumbnail) {
    const auto named = nameIndex_.find(thumbnail->Name());
    // Another thumbnail of the same name may hold the index entry; it is erased only if it points
    // to this one.
    if (named != nameIndex_.end() && named.value() == thumbnail) {
        nameIndex_.erase(named);
    }
    items_.removeOne(thumbnail);
    thumbnail->setParentItem(nullptr);
    if (thumbnail->scene() != nullptr) {
        thumbnail->scene()->removeItem(thumbnail);
    }
    delete thumbnail;
    Layout();
}

QStringList ThumbGrid::EntryKeys() const {
    QStringList keys;
    keys.reserve(items_.size());
    for (const SettingThumbnail* thumbnail : items_) {
        keys.append(thumbnail->EntryKey());
    }
    return keys;
}

// Fills rows from the left with the visible thumbnails, then sets the grid's height. With a 200 x
// 150 box, scale 0.5, labels 20 high and a gap of 10, the columns start at x 20, 130 and 240 and
// the rows at y 10 and 115; two rows make a height of 220. Nothing happens until the grid has a
// width and the scene a thumbnail size.
void ThumbGrid::Layout() {
    const QSizeF base = scene_->ThumbnailSize();
    if (width_ == -1 || base.width() < 0.0 || base.height() < 0.0) {
        return;
    }
    const int columns = scene_->Columns();
    const QSizeF box = ThumbnailBox(base);
    const float s = GridScale(width_, columns, box.width());
    scene_->SetGridScale(s);
    const double scale = s;
    int row = 0;
    int column = 0;
    double labelHeight = 0.0;
    bool anyVisible = false;
    for (SettingThumbnail* thumbnail : items_) {
        labelHeight = thumbnail->Label() != nullptr ? thumbnail->Label()->Rect().height() : 0.0;
        thumbnail->setScale(scale);
        // Visibility is asked relative to the grid. A plain isVisible would be false for all
        // thumbnails once their category is hidden below, and the category could not come back.
        if (thumbnail->isVisibleTo(this)) {
            anyVisible = true;
            // The row breaks only when a further visible thumbnail needs a place, so a last row
            // that is exactly full adds no empty one to the height.
            if (column == columns) {
                column = 0;
                ++row;
            }
            thumbnail->setData(ItemData::kccl, column);
            thumbnail->setPos(kThumbGap * (column + 1) + kThumbGap + box.width() * scale * column,
                              kThumbGap + (scale * box.height() + kThumbGap + labelHeight) * row);
            thumbnail->PlaceDecorations();
            ++column;
        } else {
            // A column of -1 marks a thumbnail that has no place in the grid.
            thumbnail->setData(ItemData::kccl, -1);
        }
    }
    prepareGeometryChange();
    height_ =
        static_cast<int>(kThumbGap + (scale * box.height() + kThumbGap + labelHeight) * (row + 1));
    if (QGraphicsItem* category = parentItem()) {
        // A category whose thumbnails are all hidden, or that has none, disappears as a whole.
        category->setVisible(anyVisible);
    }
    update();
}

// Matches the decorations to the open or closed grid. They ignore transformations, so scaling the
// grid to 0 would not shrink them away; they have to be hidden one by one.
void ThumbGrid::UpdateDecorations() {
    const bool open = scale() != 0.0;
    for (SettingThumbnail* thumbnail : items_) {
        QGraphicsPixmapItem* star = thumbnail->Star();
        if (open) {
            if (star != nullptr) {
                star->setVisible(thumbnail->Favorite());
            }
            // Comes after the star's visibility is set, because it hides the star of a recent
            // entry again.
            thumbnail->PlaceDecorations();
            if (thumbnail->Label() != nullptr) {
                thumbnail->Label()->show();
            }
            if (thumbnail->Spinner() != nullptr) {
                thumbnail->Spinner()->show();
            }
        } else {
            if (star != nullptr) {
                star->hide();
            }
            if (thumbnail->Label() != nullptr) {
                thumbnail->Label()->hide();
            }
            if (thumbnail->Spinner() != nullptr) {
                thumbnail->Spinner()->hide();
            }
        }
    }
}

// A press between thumbnails selects the visible one whose centre is nearest. Squared distances
// are enough for the comparison: an offset of (3, 4) counts as 25. The starting limit of
// 10,000,000 leaves out centres about 3162 units away or farther.
void ThumbGrid::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    int best = 10000000;
    SettingThumbnail* nearest = nullptr;
    for (SettingThumbnail* thumbnail : items_) {
        if (!thumbnail->isVisible()) {
            continue;
        }
        // Mapping through the thumbnail's position and scale brings the centre into the grid's
        // coordinates, the ones event->pos() uses.
        const QPointF centre = thumbnail->mapToItem(this, thumbnail->boundingRect().center());
        const QPointF delta = event->pos() - centre;
        const double d = delta.x() * delta.x() + delta.y() * delta.y();
        if (best > d) {
            nearest = thumbnail;
            best = static_cast<int>(d);
        }
    }
    if (nearest == nullptr) {
        // With no candidate the press is passed on to whatever lies beneath the grid.
        event->ignore();
        return;
    }
    scene_->SelectByKey(nearest->EntryKey());
    event->accept();
}
