#pragma once
// The items of the preset browser's scene: a thumbnail (SettingThumbnail, on MyPixmapItem) with
// its name label (SettingName) and favourite star, and the grid (ThumbGrid) that lays out one
// category's thumbnails in rows and columns below the category's header.
//
// Geometry: the view shows the scene untransformed (one unit, one screen pixel). A thumbnail
// is scaled by the grid scale s, and its grid by the category's thumbScale (0 collapsed, 1
// open); labels, stars and spinners ignore transformations and keep their pixel size. A
// thumbnail's box is W x H = max(60, W0) x max(15, H0) in its own units (ThumbnailSizes.h).
//
// Item data: every thumbnail carries the values below under four-character codes (see
// ItemData); filters, search, selection and the context menu read them.
//
// GUI thread only. Selection and deletion are deferred to the next event-loop turn.

#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "browser/ThumbnailFactory.h"
#include "model/ParameterKeys.h"

class QMenu;
class SettingsScene;

namespace ItemData {
inline constexpr int seID = ParameterKey("seID");  // string: the preset entry key
inline constexpr int favs = ParameterKey("favs");  // bool: favourite
inline constexpr int SEus = ParameterKey("SEus");  // bool: user preset (not a recent one)
inline constexpr int recs = ParameterKey("recs");  // bool: recently used
inline constexpr int FiMO = ParameterKey("FiMO");  // int: the preset's filter mode
inline constexpr int kccl = ParameterKey("kccl");  // int: column in the last layout, -1 hidden
}  // namespace ItemData

// A pixmap item that draws its pixmap centred in a box, at one device pixel per pixmap pixel
// whatever the item's scale was when the pixmap was set: the pixmap's own device pixel ratio
// says how many of its pixels make one logical pixel.
class MyPixmapItem : public QGraphicsPixmapItem {
public:
    explicit MyPixmapItem(QGraphicsItem* parent = nullptr);
    ~MyPixmapItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Shows `pixmap`, set at the item's current scale, in a box of w x h.
    void SetBoxedPixmap(const QPixmap& pixmap, double w, double h);

    double BoxWidth() const { return boxWidth_; }
    double BoxHeight() const { return boxHeight_; }
    QSizeF RecordedPixmapSize() const { return {recordedWidth_, recordedHeight_}; }

protected:
    double recordedWidth_ = -1.0;
    double recordedHeight_ = -1.0;
    QGraphicsRectItem* boxRect_;
    double boxWidth_ = -1.0;
    double boxHeight_ = -1.0;
    double pixmapScale_ = 1.0;
};

class SettingName;
class ThumbGrid;

class SettingThumbnail : public MyPixmapItem, public FactoryClient {
public:
    SettingThumbnail(ThumbGrid* grid, SettingsScene* scene);
    ~SettingThumbnail() override;

    enum { Type = UserType + 11 };
    int type() const override { return Type; }

    // Sets `favs` and makes the star anew.
    void SetFavorite(bool on);
    // Shows the renderer's placeholder at the current size.
    void ResetToPlaceholder();
    // Places the star and the name label.
    void PlaceDecorations();
    // Asks the renderer for the pixmap of the current size when this one lacks it.
    void RequestPixmap();
    void ReceiveThumbnail(const QPixmap& pixmap) override;

    // The context menu's entries for this kind of preset (factory, user, recently used).
    void FillContextMenu(QMenu* menu) const;
    // Carries out the entry chosen in the context menu.
    void RunMenuEntry(const QString& text);

    QString EntryKey() const { return data(ItemData::seID).toString(); }
    QString Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    QGraphicsPixmapItem* Star() const { return star_; }
    SettingName* Label() const { return label_; }
    QGraphicsPixmapItem* Spinner() const { return spinner_; }
    bool ShowsPlaceholder() const { return placeholder_; }
    ThumbGrid* Grid() const { return grid_; }
    // The pixel size the renderer is asked for at the current scale, in the screen's device
    // pixels (DeviceRatio() of them per logical pixel).
    QSize WantedSize() const;
    double DeviceRatio() const;
    // Takes and deletes the spinner, if any.
    void DropSpinner();

protected:
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

private:
    friend class ThumbGrid;

    bool Favorite() const { return data(ItemData::favs).toBool(); }
    bool Recent() const { return data(ItemData::recs).toBool(); }

    QGraphicsPixmapItem* star_ = nullptr;
    SettingName* label_ = nullptr;
    QGraphicsPixmapItem* spinner_ = nullptr;
    bool placeholder_ = false;
    QString name_;
    ThumbGrid* grid_;
    SettingsScene* scene_;
};

// The name under a thumbnail, elided in the middle to its width.
class SettingName : public QGraphicsItem {
public:
    explicit SettingName(SettingThumbnail* thumbnail);
    ~SettingName() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void SetRect(const QRectF& rect);
    QRectF Rect() const { return rect_; }
    void SetText(const QString& text) { text_ = text; }
    QString Text() const { return text_; }

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF rect_;
    QString text_;
};

// The thumbnails of one category, laid out in rows of the scene's column count.
class ThumbGrid : public QGraphicsItem {
public:
    ThumbGrid(QGraphicsItem* category, SettingsScene* scene);
    ~ThumbGrid() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Makes a thumbnail of that name and tooltip text in its sorted place.
    SettingThumbnail* AddThumbnail(const QString& name, const QString& tooltip);
    // Takes the thumbnail out of the grid and deletes it, then lays the grid out again.
    void RemoveThumbnail(SettingThumbnail* thumbnail);
    // The seID values of the thumbnails in display order.
    QStringList EntryKeys() const;
    // Places the thumbnails for the grid width and the scene's column count.
    void Layout();
    // Shows or hides stars, labels and spinners for the grid's scale (after an animation).
    void UpdateDecorations();

    int Width() const { return width_; }
    void SetWidth(int width) { width_ = width; }
    int Height() const { return height_; }
    const QList<SettingThumbnail*>& Items() const { return items_; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int width_ = -1;
    int height_ = 0;
    QList<SettingThumbnail*> items_;
    QMap<QString, SettingThumbnail*> nameIndex_;
    SettingsScene* scene_;
};

// Shared by the category, thumbnail and name items: drags of files are taken in standalone
// mode only, and a drop runs the item's base handling, then opens the files through the editor
// window.
void AcceptFileDrag(QGraphicsSceneDragDropEvent* event);
void DropFiles(QGraphicsSceneDragDropEvent* event, const std::function<void()>& baseDrop);
