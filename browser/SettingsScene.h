#pragma once
// SettingsScene: the graphics scene of the preset browser. It shows every preset of the
// catalogue as a rendered thumbnail, grouped into collapsible categories stacked vertically
// (ascending by lower-cased category text; thumbnails by lower-cased name, ties in the order
// they were added). The preset catalogue fills and updates it by direct calls and names every
// preset by its preset entry key; the scene calls back into the catalogue through the installed
// PresetBrowserCatalogue (BrowserHost.h) to load, delete and save presets.
//
// Visibility: the filter (All, a filter mode, Favorites, User, Recent) and the search only show
// and hide thumbnails; grids hide categories with nothing visible, and UpdateSceneRect restacks
// the visible categories. Hidden thumbnails keep their place: OrderedKeys (display order, also
// the keyboard order) includes them.
//
// Selection: one preset at a time, framed in white; selecting loads the preset on the next
// event-loop turn and then emits AddUndoStep(). Selecting the selected preset again does
// nothing.
//
// Pixmaps are asked only for thumbnails in the visible part of the view, in open categories
// that do not animate, and only when the current pixmap is not already of the wanted size.
// GUI thread only.

#include <QGraphicsScene>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "browser/KeyboardWalk.h"
#include "presets/ISettingsScene.h"
#include "system/Preferences.h"

class CategoryObject;
class QGraphicsRectItem;
class SettingThumbnail;

class SettingsScene : public QGraphicsScene, public ISettingsScene {
    Q_OBJECT

public:
    // Filter kinds.
    enum {
        kFilterAll = 0,
        kFilterMode = 1,
        kFilterFavorites = 2,
        kFilterUser = 3,
        kFilterRecent = 4
    };

    SettingsScene();
    ~SettingsScene() override;

    // Monotonic milliseconds read by the scroll and resize pauses; tests install a clock of their
    // own.
    std::function<qint64()> debounceClock;
    // The timer that looks for the pause after scrolling.
    const QTimer& ScrollPauseTimer() const { return rectChangeTimer_; }

    // Takes an item already taken out of the scene and deletes it once the event loop runs again
    // (it may be the item whose event is being handled), or with the scene, whichever comes first.
    void RetireItem(QGraphicsItem* item);

    // What the catalogue drives.
    void Clear() override;
    void AddSetting(const QString& key, const QString& category, const QString& name,
                    const QString& tooltip) override;
    void RemoveSetting(const QString& key, bool selectNext) override;
    void SetSettingData(const QString& key, int dataKey, const QVariant& value);
    // The same with the data key as its four characters ("favs").
    void SetSettingData(const QString& key, const QString& dataKey, const QVariant& value) override;
    void RefreshThumbnail(const QString& key) override;
    QStringList OrderedKeys() const override;
    void SelectByKey(const QString& key) override;
    QString SelectedKey() const override { return selectedKey_; }

    // Frames, opens, scrolls to and announces a preset, without loading it.
    void ShowSetting(const QString& key);
    void UpdateSelectionFrame();
    // Forgets the selection (the frame is hidden and unparented).
    void ClearSelection();

    void ApplyFilter(bool expandSelected);
    bool PassesFilter(const SettingThumbnail* thumbnail) const;
    void UpdateSceneRect();

    void ComputeThumbnailSize();
    void RequestVisiblePixmaps();
    void ExpandSelectedCategory();
    bool AnyCategoryAnimating() const;

    // Chooses the item that keeps its place in the view while the pane is resized by its grip
    // (a point of the first view); a point over empty space leaves none.
    void SetResizeAnchor(QPoint viewPoint);
    void DropResizeAnchor();
    bool HasResizeAnchor() const { return anchor_ != nullptr; }
    // The first view's scroll position that keeps the anchor in place.
    int AnchorScrollValue() const;

    // The view width handed to every category and grid; true when it changed.
    bool SetViewWidth(int width);
    int ViewWidth() const { return viewWidth_; }
    int Columns() const { return columns_; }
    float GridScale() const { return gridScale_; }
    void SetGridScale(float scale) { gridScale_ = scale; }
    // W0 x H0; negative until the first ComputeThumbnailSize.
    QSizeF ThumbnailSize() const { return {thumbWidth_, thumbHeight_}; }
    // Device pixels per logical pixel of the screen that shows the first view (of the primary
    // screen without a view): the thumbnails are rendered at that many pixels per unit.
    double DeviceRatio() const;
    bool ThumbnailSizeValid() const { return thumbWidth_ >= 0 && thumbHeight_ >= 0; }
    int FilterKind() const { return filterKind_; }
    int FilterMode() const { return filterMode_; }
    const QList<CategoryObject*>& Categories() const { return categories_; }
    SettingThumbnail* ThumbnailOf(const QString& key) const;
    CategoryObject* CategoryOf(const QString& key) const;
    QGraphicsRectItem* SelectionFrame() const { return selectionFrame_; }
    int RememberedColumn() const { return rememberedColumn_; }
    void SetPendingDeletionKey(const QString& key) { pendingDeletionKey_ = key; }
    bool EnsureVisiblePending() const { return ensureVisible_; }
    void SetEnsureVisiblePending(bool on) { ensureVisible_ = on; }
    // Restarts the resize clock and the icon-size timer (a resize of the pane).
    void RestartResizeClock(bool widthChanged);
    // Starts the spinner timer when it does not run.
    void StartSpinners();
    // Scrolls the first view so the thumbnail shows with margins of 50.
    void ScrollTo(SettingThumbnail* thumbnail);

signals:
    void AddUndoStep();
    void userSettingSelected();
    void factorySettingSelected();
    void pressHome();

public slots:
    void showAll() override;
    void showBlackAndWhite();
    void showColor();
    void showFavorite();
    void showUser() override;
    void showRecent();
    void forwardSelection();
    void SelectNextSetting();
    void SelectPreviousSetting();
    void SelectSettingUp();
    void SelectSettingDown();
    void deleteSettingNow();
    void viewScrolled();
    void triggerNewIconSize();
    void triggerRectChangeAction();
    void filterTextChanged(const QString& text);
    void collapseAll();
    void toggleNumberOfColumns();
    void animateSpinners();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetFilter(int kind, int mode);
    // The keyboard order with each entry's category, visibility and column.
    std::vector<WalkEntry> WalkEntries(const QStringList& keys) const;
    void SelectVertical(bool down);

    // Kept for the scene's life, so that its writes reach the file from the event loop instead
    // of each one waiting for the disk.
    Preferences preferences_;
    QList<CategoryObject*> categories_;
    QMap<QString, QPair<CategoryObject*, SettingThumbnail*>> entries_;
    mutable QStringList orderedKeys_;
    int filterKind_ = kFilterAll;
    int filterMode_ = 0;
    QString searchText_;
    QMap<CategoryObject*, bool> expansionMemory_;
    QList<CategoryObject*> autoExpanded_;
    QString selectedKey_;
    QGraphicsRectItem* selectionFrame_ = nullptr;
    int rememberedColumn_ = -1;
    QString pendingDeletionKey_;
    double thumbWidth_ = -1.0;
    double thumbHeight_ = -1.0;
    float gridScale_ = 1.0f;
    int viewWidth_ = -1;
    int columns_ = 3;
    // When the view was last resized and scrolled (-1: never, which counts as long ago).
    qint64 resizedAt_ = -1;
    QTimer iconSizeTimer_;
    qint64 scrolledAt_ = -1;
    QTimer rectChangeTimer_;
    QTimer spinnerTimer_;
    bool ensureVisible_ = false;
    bool widthChanged_ = false;
    qreal spinnerAngle_ = 0.0;
    QGraphicsItem* anchor_ = nullptr;
    double anchorOffset_ = 0.0;
    std::vector<std::unique_ptr<QGraphicsItem>> retiredItems_;
};
