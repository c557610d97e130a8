/*
 * Keeps one thumbnail per preset key inside stacked, collapsible categories and reacts to filter,
 * search, selection, scrolling and resizing. Filter and search only switch thumbnail visibility;
 * UpdateSceneRect then restacks the categories, and RequestVisiblePixmaps asks for pictures, in
 * that order because the request goes by the new positions. Selection moves a shared frame between
 * thumbnails and loads the preset through the catalogue in a later event-loop turn. Categories,
 * thumbnails, the frame and the anchor are raw pointers to scene items, so a method that removes
 * items must also drop the pointers to them.
 */
#include "browser/SettingsScene.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPen>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "browser/BrowserHost.h"
#include "browser/BrowserItems.h"
#include "browser/CategoryObject.h"
#include "browser/SearchWords.h"
#include "browser/SettingsWidget.h"
#include "browser/ThumbnailFactory.h"
#include "browser/ThumbnailSizes.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "model/ParameterKeys.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"

namespace {

// Debounce of scrolling and resizing before pixmaps are asked for.
constexpr int kDebounceMs = 50;
constexpr int kSpinnerPeriodMs = 100;
// With a step each 100 ms, 30 degrees make twelve steps and a full turn in 1.2 seconds.
constexpr qreal kSpinnerStepDegrees = 30.0;
constexpr int kEnsureVisibleMargin = 50;

// Null when there is no filter instance, so callers must test the result.
IHostAdapter* Host() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->HostAdapter() : nullptr;
}

}  // namespace

SettingsScene::SettingsScene() {
    // A steady clock never jumps when the system time is set, so the pauses measured with it keep
    // their length.
    debounceClock = [] {
        return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    };
    columns_ = preferences_.PresetNumberColumns();
    // All three timers repeat: each goes on ticking until its own handler stops it.
    connect(&iconSizeTimer_, &QTimer::timeout, this, &SettingsScene::triggerNewIconSize);
    connect(&rectChangeTimer_, &QTimer::timeout, this, &SettingsScene::triggerRectChangeAction);
    connect(&spinnerTimer_, &QTimer::timeout, this, &SettingsScene::animateSpinners);
}

SettingsScene::~SettingsScene() {
    // A frame outside the scene is not deleted with it.
    if (selectionFrame_ != nullptr && selectionFrame_->scene() == nullptr) {
        delete selectionFrame_;
    }
    selectionFrame_ = nullptr;
    anchor_ = nullptr;
}

void SettingsScene::RetireItem(QGraphicsItem* item) {
    if (item == nullptr) {
        return;
    }
    // Only the first item of a batch queues the clearing; items retired before it runs join the
    // same batch. The scene is the context of the call, so if the scene goes first the call is
    // dropped and the vector deletes the items itself.
    if (retiredItems_.empty()) {
        QTimer::singleShot(0, this, [this] { retiredItems_.clear(); });
    }
    retiredItems_.emplace_back(item);
}

// ---- Entries

void SettingsScene::Clear() {
    // The header highlight is shared by every scene: keep it out of the clear.
    QGraphicsRectItem* highlight = CategoryObject::HeaderHighlight();
    if (highlight->scene() == this) {
        highlight->setParentItem(nullptr);
        removeItem(highlight);
    }
    if (selectionFrame_ != nullptr && selectionFrame_->scene() == nullptr) {
        delete selectionFrame_;
    }
    // The clear deletes the frame with the thumbnail that holds it.
    selectionFrame_ = nullptr;
    anchor_ = nullptr;
    clear();
    // These containers hold pointers to items that clear() has just destroyed, so they must be
    // emptied along with it. The filter and the search text stay in force.
    categories_.clear();
    entries_.clear();
    orderedKeys_.clear();
    expansionMemory_.clear();
    autoExpanded_.clear();
}

void SettingsScene::AddSetting(const QString& key, const QString& category, const QString& name,
                               const QString& tooltip) {
    // Adding a known key replaces its thumbnail: the old one goes first, without moving the
    // selection on, so a key never has two thumbnails.
    if (entries_.contains(key)) {
        RemoveSetting(key, false);
    }
    CategoryObject* object = nullptr;
    for (CategoryObject* existing : std::as_const(categories_)) {
        if (existing->Name() == category) {
            object = existing;
            break;
        }
    }
    if (object == nullptr) {
        object = new CategoryObject(category, this);
        const QString lower = category.toLower();
        // The new category goes before the first one whose lower-cased name is greater, which
        // keeps the list sorted. The lookup above compares exact text, so "Color" and "color" are
        // two categories, the later one placed after the earlier.
        const auto at =
            std::find_if(categories_.begin(), categories_.end(),
                         [&lower](CategoryObject* c) { return c->Name().toLower() > lower; });
        categories_.insert(at, object);
        object->SetWidth(viewWidth_);
        if (object->Grid()->Width() != viewWidth_) {
            object->Grid()->SetWidth(viewWidth_);
            object->Grid()->Layout();
        }
    }
    SettingThumbnail* thumbnail = object->Grid()->AddThumbnail(name, tooltip);
    entries_.insert(key, {object, thumbnail});
    // Works only after the insert above, because SetSettingData finds the thumbnail through
    // entries_.
    SetSettingData(key, ItemData::seID, key);
    UpdateSceneRect();
    // Until ComputeThumbnailSize has run, the size is negative and nothing can be rendered; that
    // method later resets every thumbnail and asks for the visible ones.
    if (ThumbnailSizeValid()) {
        thumbnail->ResetToPlaceholder();
        thumbnail->RequestPixmap();
    }
    orderedKeys_.clear();
}

void SettingsScene::RemoveSetting(const QString& key, bool selectNext) {
    const auto found = entries_.constFind(key);
    if (found == entries_.constEnd() || found->second == nullptr) {
        return;
    }
    SettingThumbnail* thumbnail = found->second;
    // The frame is a child of the selected thumbnail and would be deleted with it, so it is
    // detached and hidden first, ready for the next selection.
    if (selectionFrame_ != nullptr && selectionFrame_->parentItem() == thumbnail) {
        selectionFrame_->setParentItem(nullptr);
        selectionFrame_->hide();
        selectedKey_.clear();
    }
    // The anchor may be the thumbnail itself or a direct child of it; in both cases it would point
    // to a deleted item.
    if (anchor_ == thumbnail || (anchor_ != nullptr && anchor_->parentItem() == thumbnail)) {
        anchor_ = nullptr;
    }
    // Last use of the iterator: the remove below invalidates it.
    found->first->Grid()->RemoveThumbnail(thumbnail);
    entries_.remove(key);
    orderedKeys_.clear();
    UpdateSceneRect();
    // If the removed preset carried the frame, the selected key is empty by now and the walk gets
    // -1 as its selected index.
    if (selectNext) {
        SelectNextSetting();
    }
}

void SettingsScene::SetSettingData(const QString& key, int dataKey, const QVariant& value) {
    SettingThumbnail* thumbnail = ThumbnailOf(key);
    if (thumbnail == nullptr) {
        return;
    }
    // The favorite mark goes through SetFavorite rather than plain item data. While Favorites is
    // the filter, a preset that loses the mark disappears at once and its grid closes the gap.
    if (dataKey == ItemData::favs) {
        thumbnail->SetFavorite(value.toBool());
        if (filterKind_ == kFilterFavorites && !value.toBool()) {
            thumbnail->hide();
            thumbnail->Grid()->Layout();
            UpdateSceneRect();
        }
        return;
    }
    thumbnail->setData(dataKey, value);
}

void SettingsScene::SetSettingData(const QString& key, const QString& dataKey,
                                   const QVariant& value) {
    // Latin-1 gives one byte per character, so any key that is not exactly four characters long is
    // ignored. The fifth byte of the array below ends the string for ParameterKey.
    const QByteArray code = dataKey.toLatin1();
    if (code.size() != 4) {
        return;
    }
    const char text[5] = {code[0], code[1], code[2], code[3], 0};
    SetSettingData(key, ParameterKey(text), value);
}

void SettingsScene::RefreshThumbnail(const QString& key) {
    // Asks without the position and animation tests of RequestVisiblePixmaps; an unknown key is
    // ignored.
    if (SettingThumbnail* thumbnail = ThumbnailOf(key)) {
        thumbnail->RequestPixmap();
    }
}

QStringList SettingsScene::OrderedKeys() const {
    // An empty list means the cache is stale. Adding, removing and clearing empty it, and the next
    // call gathers the keys category by category in stacking order.
    if (orderedKeys_.isEmpty()) {
        for (const CategoryObject* category : categories_) {
            orderedKeys_.append(category->Grid()->EntryKeys());
        }
    }
    return orderedKeys_;
}

SettingThumbnail* SettingsScene::ThumbnailOf(const QString& key) const {
    const auto found = entries_.constFind(key);
    return found == entries_.constEnd() ? nullptr : found->second;
}

CategoryObject* SettingsScene::CategoryOf(const QString& key) const {
    const auto found = entries_.constFind(key);
    return found == entries_.constEnd() ? nullptr : found->first;
}

// ---- Filters and search

bool SettingsScene::PassesFilter(const SettingThumbnail* thumbnail) const {
    switch (filterKind_) {
        case kFilterMode:
            return thumbnail->data(ItemData::FiMO).toInt() == filterMode_;
        case kFilterFavorites:
            return thumbnail->data(ItemData::favs).toBool();
        // A preset marked both as user and as recent shows under Recent but not under User.
        case kFilterUser:
            return thumbnail->data(ItemData::SEus).toBool() &&
                   !thumbnail->data(ItemData::recs).toBool();
        case kFilterRecent:
            return thumbnail->data(ItemData::recs).toBool();
        default:
            return true;
    }
}

void SettingsScene::SetFilter(int kind, int mode) {
    filterKind_ = kind;
    // The mode is stored only for the mode filter. Going from black and white to Favorites leaves
    // the old mode in filterMode_, and the pane gets it along with the new kind.
    if (kind == kFilterMode) {
        filterMode_ = mode;
    }
    ApplyFilter(true);
    if (SettingsWidget* pane = SettingsWidget::Current()) {
        pane->PressFilterButton(filterKind_, filterMode_);
    }
}

void SettingsScene::showAll() {
    SetFilter(kFilterAll, 0);
}
void SettingsScene::showBlackAndWhite() {
    SetFilter(kFilterMode, Code::m7bw);
}
void SettingsScene::showColor() {
    SetFilter(kFilterMode, Code::m7cf);
}
void SettingsScene::showFavorite() {
    SetFilter(kFilterFavorites, 0);
}
void SettingsScene::showUser() {
    SetFilter(kFilterUser, 0);
}
void SettingsScene::showRecent() {
    SetFilter(kFilterRecent, 0);
}

void SettingsScene::ApplyFilter(bool expandSelected) {
    // Visibility is first set from the filter alone; the search then narrows the presets that
    // passed. The nested call cannot come back here, since filterTextChanged calls this method
    // only for an empty text.
    for (const auto& entry : std::as_const(entries_)) {
        entry.second->setVisible(PassesFilter(entry.second));
    }
    if (!searchText_.isEmpty()) {
        filterTextChanged(searchText_);
    }
    UpdateSceneRect();
    // These filters open the collapsed categories that still show something and note them, so that
    // going back to All or a mode closes only those. UpdateSceneRect has to run before, as it
    // settles which categories are visible.
    if (filterKind_ == kFilterFavorites || filterKind_ == kFilterUser ||
        filterKind_ == kFilterRecent) {
        for (CategoryObject* category : std::as_const(categories_)) {
            if (category->isVisible() && category->isCollapsed()) {
                autoExpanded_.append(category);
                category->expand();
            }
        }
    } else {
        for (CategoryObject* category : std::as_const(autoExpanded_)) {
            if (!category->isCollapsed()) {
                category->contract();
            }
        }
        autoExpanded_.clear();
    }
    RequestVisiblePixmaps();
    setFocusItem(nullptr, Qt::OtherFocusReason);
    if (expandSelected) {
        ExpandSelectedCategory();
    }
}

void SettingsScene::UpdateSceneRect() {
    double y = 0.0;
    double widest = 0.0;
    for (CategoryObject* category : std::as_const(categories_)) {
        // A category hidden by an earlier filter is shown again before the layout, so that the
        // layout can decide afresh whether it has anything to show. Visible ones are then stacked
        // without gaps: heights 20, hidden and 130 give positions 0 and 20 and a scene height of
        // 150.
        category->show();
        category->Grid()->show();
        category->Grid()->Layout();
        if (category->isVisible()) {
            category->setPos(0.0, y);
            const QRectF rect = category->boundingRect();
            y += rect.height();
            widest = std::max(widest, rect.width());
        }
    }
    // With nothing visible, width and height would both be 0. QGraphicsScene takes such a null
    // rectangle as unset and goes back to tracking its items' bounds, so the width is kept at 1.
    if (widest == 0.0) {
        widest = 1.0;
    }
    setSceneRect(0.0, 0.0, widest, y);
}

void SettingsScene::filterTextChanged(const QString& text) {
    // Stored before ApplyFilter is called, so that an emptied search line finds no search text
    // there and all presets passing the filter come back.
    searchText_ = text.trimmed();
    if (text.isEmpty()) {
        ApplyFilter(false);
        // Puts each category back as it was before the search, true meaning open. It follows
        // ApplyFilter, so the remembered state has the last word.
        for (auto it = expansionMemory_.constBegin(); it != expansionMemory_.constEnd(); ++it) {
            if (it.value() && it.key()->isCollapsed()) {
                it.key()->expand();
            } else if (!it.value() && !it.key()->isCollapsed()) {
                it.key()->contract();
            }
        }
        expansionMemory_.clear();
        return;
    }
    // A text of blanks only does not count as cleared: the thumbnails stay as the last search left
    // them.
    if (searchText_.isEmpty()) {
        return;
    }
    const QStringList words = SplitSearchWords(searchText_);
    if (words.isEmpty()) {
        return;
    }
    // Taken only at the first search after an empty line. Typing "bl" and then "blu" must not
    // overwrite it, because by then the search itself has opened categories.
    if (expansionMemory_.isEmpty()) {
        for (CategoryObject* category : std::as_const(categories_)) {
            expansionMemory_.insert(category, !category->isCollapsed());
        }
    }
    for (const auto& entry : std::as_const(entries_)) {
        SettingThumbnail* thumbnail = entry.second;
        // Presets that fail the filter are already hidden and must not be shown again by a
        // matching word.
        if (!PassesFilter(thumbnail)) {
            continue;
        }
        // Category, name and tooltip are searched as one text, and one matching word is enough. In
        // "Color Soft Blue", "blue" matches because it follows a blank, while "lue" follows a
        // letter and does not.
        const QString searched = entry.first->Name() + QLatin1Char(' ') + thumbnail->Name() +
                                 QLatin1Char(' ') + thumbnail->toolTip();
        const bool match = std::any_of(words.begin(), words.end(), [&searched](const QString& w) {
            return SearchWordMatches(w, searched);
        });
        thumbnail->setVisible(match);
    }
    UpdateSceneRect();
    for (CategoryObject* category : std::as_const(categories_)) {
        if (category->isVisible() && category->isCollapsed()) {
            category->expand();
        }
    }
    RequestVisiblePixmaps();
}

// ---- Selection and keyboard

void SettingsScene::SelectByKey(const QString& key) {
    // Selecting the same preset again neither reloads it nor adds an undo step.
    if (key == selectedKey_) {
        return;
    }
    selectedKey_ = key;
    ShowSetting(key);
    // Deferred, so the current event is finished before the preset loads; forwardSelection reads
    // the selected key when it runs.
    QTimer::singleShot(0, this, &SettingsScene::forwardSelection);
    // Any selection forgets the remembered column; SelectVertical puts it back afterwards when it
    // is still needed.
    rememberedColumn_ = -1;
}

void SettingsScene::ScrollTo(SettingThumbnail* thumbnail) {
    if (!views().isEmpty()) {
        views().constFirst()->ensureVisible(thumbnail, kEnsureVisibleMargin, kEnsureVisibleMargin);
    }
}

void SettingsScene::ShowSetting(const QString& key) {
    CategoryObject* category = CategoryOf(key);
    SettingThumbnail* thumbnail = ThumbnailOf(key);
    // Creates the frame if there is none, which the code below relies on.
    UpdateSelectionFrame();
    if (thumbnail != nullptr && category != nullptr) {
        selectedKey_ = key;
        selectionFrame_->setParentItem(thumbnail);
        selectionFrame_->show();
        // Tested before the category is opened. Thumbnails of a collapsed category have no settled
        // place yet, so the scroll is only marked as pending.
        if (!category->isCollapsed()) {
            ScrollTo(thumbnail);
        } else {
            ensureVisible_ = true;
        }
        if (category->isCollapsed()) {
            category->expand();
        }
        if (thumbnail->data(ItemData::SEus).toBool()) {
            UsageCounters()[QStringLiteral("UserSettingsTried")] += 1;
            emit userSettingSelected();
        } else {
            UsageCounters()[QStringLiteral("FactorySettingsTried")] += 1;
            emit factorySettingSelected();
        }
    }
    update();
}

void SettingsScene::UpdateSelectionFrame() {
    if (selectionFrame_ == nullptr) {
        selectionFrame_ = new QGraphicsRectItem;
        selectionFrame_->setBrush(QBrush(Qt::white));
        selectionFrame_->setPen(Qt::NoPen);
        // Behind its parent, the white rectangle shows only where it sticks out, which makes it a
        // border.
        selectionFrame_->setFlag(QGraphicsItem::ItemStacksBehindParent);
    }
    // The margin is divided by the grid scale to stay 5 units wide once the grid is scaled. At
    // scale 0.5 it is 10, so a box 100 wide gets a frame from -10 to 110. A scale of 0 or less
    // counts as 1.
    const double c = 5.0 / (gridScale_ > 0.0f ? gridScale_ : 1.0f);
    const QSizeF box = ThumbnailBox(ThumbnailSize());
    selectionFrame_->setRect(-c, -c, box.width() + 2 * c, box.height() + 2 * c);
}

void SettingsScene::ClearSelection() {
    selectedKey_.clear();
    if (selectionFrame_ != nullptr) {
        selectionFrame_->hide();
        selectionFrame_->setParentItem(nullptr);
    }
}

void SettingsScene::forwardSelection() {
    if (PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue()) {
        catalogue->LoadSetting(selectedKey_, false);
    }
    // Emitted after the load, and also when no catalogue is installed.
    emit AddUndoStep();
}

std::vector<WalkEntry> SettingsScene::WalkEntries(const QStringList& keys) const {
    std::vector<WalkEntry> walk;
    walk.reserve(static_cast<std::size_t>(keys.size()));
    for (const QString& key : keys) {
        // An unknown key yields a pair of null pointers and becomes category -1, invisible, column
        // -1. The entry is still added, so that an index into the walk is also an index into the
        // keys.
        const auto& entry = entries_.value(key);
        WalkEntry item;
        item.category = static_cast<int>(categories_.indexOf(entry.first));
        // isVisibleTo looks only at the thumbnail's visibility below its category; the category's
        // own is tested separately.
        item.visible = entry.second != nullptr && entry.first->isVisible() &&
                       entry.second->isVisibleTo(entry.first);
        item.column = entry.second != nullptr ? entry.second->data(ItemData::kccl).toInt() : -1;
        walk.push_back(item);
    }
    return walk;
}

void SettingsScene::SelectNextSetting() {
    const QStringList keys = OrderedKeys();
    const int selected = static_cast<int>(keys.indexOf(selectedKey_));
    const int target = WalkNext(WalkEntries(keys), selected);
    // Without a next preset nothing is selected: the home signal goes out and the filter returns
    // to All.
    if (target < 0) {
        emit pressHome();
        SetFilter(kFilterAll, 0);
        return;
    }
    SelectByKey(keys.at(target));
}

void SettingsScene::SelectPreviousSetting() {
    const QStringList keys = OrderedKeys();
    const int selected = static_cast<int>(keys.indexOf(selectedKey_));
    const int target = WalkPrevious(WalkEntries(keys), selected);
    if (target >= 0) {
        SelectByKey(keys.at(target));
    }
}

void SettingsScene::SelectVertical(bool down) {
    const QStringList keys = OrderedKeys();
    const int selected = static_cast<int>(keys.indexOf(selectedKey_));
    const std::vector<WalkEntry> walk = WalkEntries(keys);
    // The first vertical step takes the column of the selected preset, or 0 without a selection;
    // later steps keep aiming for that column.
    if (rememberedColumn_ == -1) {
        rememberedColumn_ = selected >= 0 ? walk[static_cast<std::size_t>(selected)].column : 0;
    }
    const int start = rememberedColumn_;
    const int target = down ? WalkDown(walk, selected, start) : WalkUp(walk, selected, start);
    if (target < 0) {
        return;
    }
    SelectByKey(keys.at(target));
    // SelectByKey has just reset the column. If the walk started from column 2 and landed in
    // column 1, 2 is restored so that the next step aims for it again. If the columns agree, the
    // reset does no harm, as the next step reads the same value from the selected preset.
    if (walk[static_cast<std::size_t>(target)].column != start) {
        rememberedColumn_ = start;
    }
}

void SettingsScene::SelectSettingDown() {
    SelectVertical(true);
}
void SettingsScene::SelectSettingUp() {
    SelectVertical(false);
}

void SettingsScene::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Right || key == Qt::Key_Left || key == Qt::Key_Down || key == Qt::Key_Up) {
        // A held arrow key moves one step only, so presets are not loaded one after another.
        if (event->isAutoRepeat()) {
            return;
        }
        event->accept();
        if (key == Qt::Key_Right) {
            SelectNextSetting();
        } else if (key == Qt::Key_Left) {
            SelectPreviousSetting();
        } else if (key == Qt::Key_Down) {
            SelectSettingDown();
        } else {
            SelectSettingUp();
        }
    } else if (key == Qt::Key_Save) {
        event->accept();
        if (PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue()) {
            catalogue->SaveCurrent(false);
        }
    }
}

void SettingsScene::deleteSettingNow() {
    if (PresetBrowserCatalogue* catalogue = CurrentPresetBrowserCatalogue()) {
        catalogue->DeleteSetting(pendingDeletionKey_, false, true);
    }
    // Forgotten even without a catalogue, so the key must be set again before each deletion.
    pendingDeletionKey_.clear();
}

void SettingsScene::viewScrolled() {
    // Each scroll moves only the time stamp and leaves a running timer alone. With scrolls at 0
    // and 30 ms, the tick at 50 finds a pause of 20 and waits; the tick at 100 finds 70 and acts.
    scrolledAt_ = debounceClock();
    if (!rectChangeTimer_.isActive()) {
        rectChangeTimer_.start(kDebounceMs);
    }
}

void SettingsScene::RestartResizeClock(bool widthChanged) {
    // Stays set until the pause is over, so a later change of height alone does not lose an
    // earlier change of width.
    widthChanged_ = widthChanged_ || widthChanged;
    resizedAt_ = debounceClock();
    if (!iconSizeTimer_.isActive()) {
        iconSizeTimer_.start(kDebounceMs);
    }
}

void SettingsScene::triggerNewIconSize() {
    if (resizedAt_ >= 0 && debounceClock() - resizedAt_ < kDebounceMs) {
        return;
    }
    iconSizeTimer_.stop();
    // Counted once per series of resizes, not for each step of it.
    if (widthChanged_) {
        UsageCounters()[QStringLiteral("VisualBrowser-NewSize")] += 1;
    }
    widthChanged_ = false;
    RequestVisiblePixmaps();
}

// ---- Layout, sizes and animation

bool SettingsScene::SetViewWidth(int width) {
    const bool changed = width != viewWidth_;
    viewWidth_ = width;
    for (CategoryObject* category : std::as_const(categories_)) {
        category->SetWidth(width);
        // Grids that already have the width are spared a new layout.
        if (category->Grid()->Width() != width) {
            category->Grid()->SetWidth(width);
            category->Grid()->Layout();
        }
    }
    return changed;
}

double SettingsScene::DeviceRatio() const {
    const QList<QGraphicsView*> all = views();
    if (!all.isEmpty()) {
        return all.constFirst()->viewport()->devicePixelRatioF();
    }
    return qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
}

void SettingsScene::ComputeThumbnailSize() {
    IHostAdapter* host = Host();
    // Without a host or an open file, thumbnails take the proportions of a 500 by 500 image.
    double w = 500.0;
    double h = 500.0;
    if (host != nullptr && host->CurrentFileIndex() != -1) {
        const PixelRect rect = host->FilterBounds();
        w = rect.Width();
        h = rect.Height();
    }
    const QSizeF base = BaseThumbnailSize(w, h);
    thumbWidth_ = base.width();
    thumbHeight_ = base.height();
    // The frame is dropped here and built anew below for the new size. removeItem hands ownership
    // back to the caller, hence the explicit delete.
    if (selectionFrame_ != nullptr) {
        if (selectionFrame_->scene() != nullptr) {
            selectionFrame_->scene()->removeItem(selectionFrame_);
        }
        selectionFrame_->setParentItem(nullptr);
        delete selectionFrame_;
        selectionFrame_ = nullptr;
    }
    // As the thumbnails compute their wanted size, so that the two agree to the pixel.
    const double s = gridScale_;
    const double ratio = DeviceRatio();
    // Rebuilt before any thumbnail asks for a pixmap, so that the new pictures come from a source
    // of the new size. A width of 150 at scale 1 and ratio 2 asks for 300 pixels.
    ThumbnailFactory::Instance()->RebuildSource(
        QSize(PixelExtent(thumbWidth_ * s * ratio), PixelExtent(thumbHeight_ * s * ratio)), ratio);
    // Hidden and scrolled-out thumbnails are reset too, since their pixmaps have the old size;
    // they get new ones when they come into view.
    for (CategoryObject* category : std::as_const(categories_)) {
        for (SettingThumbnail* thumbnail : category->Grid()->Items()) {
            thumbnail->ResetToPlaceholder();
        }
    }
    UpdateSceneRect();
    RequestVisiblePixmaps();
    UpdateSelectionFrame();
    if (!selectedKey_.isEmpty()) {
        if (SettingThumbnail* thumbnail = ThumbnailOf(selectedKey_)) {
            selectionFrame_->setParentItem(thumbnail);
        }
    }
}

void SettingsScene::RequestVisiblePixmaps() {
    if (views().isEmpty()) {
        return;
    }
    QGraphicsView* view = views().constFirst();
    const QRectF visible =
        view->mapToScene(QRect(0, 0, view->width(), view->height())).boundingRect();
    // The scene returns only visible items here, so presets hidden by filter or search are never
    // asked for.
    const QList<QGraphicsItem*> shown = items(visible, Qt::IntersectsItemShape);
    for (QGraphicsItem* item : shown) {
        if (item->type() != SettingThumbnail::Type) {
            continue;
        }
        auto* thumbnail = static_cast<SettingThumbnail*>(item);
        // Relies on every grid being a direct child of its category.
        auto* category = static_cast<CategoryObject*>(thumbnail->Grid()->parentItem());
        // Skips thumbnails that are still moving and those in a grid shrunk to nothing; they need
        // another call once the category is open and still.
        if (!category->Animating() && thumbnail->Grid()->scale() != 0.0) {
            thumbnail->RequestPixmap();
        }
    }
}

void SettingsScene::triggerRectChangeAction() {
    if (scrolledAt_ >= 0 && debounceClock() - scrolledAt_ < kDebounceMs) {
        return;
    }
    rectChangeTimer_.stop();
    RequestVisiblePixmaps();
}

bool SettingsScene::AnyCategoryAnimating() const {
    return std::any_of(categories_.begin(), categories_.end(),
                       [](const CategoryObject* c) { return c->isVisible() && c->Animating(); });
}

void SettingsScene::ExpandSelectedCategory() {
    SettingThumbnail* thumbnail = ThumbnailOf(selectedKey_);
    // A selection that the current filter hides is left alone.
    if (selectedKey_.isEmpty() || thumbnail == nullptr || !PassesFilter(thumbnail)) {
        return;
    }
    CategoryObject* category = CategoryOf(selectedKey_);
    if (category->isCollapsed()) {
        category->expand();
    }
    // Any moving category may shift the thumbnail, not just its own, so scrolling waits until all
    // visible ones are still.
    if (!AnyCategoryAnimating()) {
        ScrollTo(thumbnail);
    } else {
        ensureVisible_ = true;
    }
}

void SettingsScene::collapseAll() {
    for (CategoryObject* category : std::as_const(categories_)) {
        category->contract();
    }
}

void SettingsScene::toggleNumberOfColumns() {
    columns_ = columns_ == 3 ? 2 : 3;
    preferences_.SetPresetNumberColumns(columns_);
    UpdateSceneRect();
    RequestVisiblePixmaps();
    UpdateSelectionFrame();
    ExpandSelectedCategory();
}

void SettingsScene::StartSpinners() {
    if (!spinnerTimer_.isActive()) {
        spinnerTimer_.start(kSpinnerPeriodMs);
    }
}

void SettingsScene::animateSpinners() {
    // One angle serves all spinners, so they turn in step; 330 plus 30 wraps to 0.
    spinnerAngle_ = std::fmod(spinnerAngle_ + kSpinnerStepDegrees, 360.0);
    bool any = false;
    for (const auto& entry : std::as_const(entries_)) {
        if (QGraphicsPixmapItem* spinner = entry.second->Spinner()) {
            spinner->setRotation(spinnerAngle_);
            any = true;
        }
    }
    // The timer stops itself at the first tick that finds no spinner, so whoever adds one has to
    // call StartSpinners.
    if (!any) {
        spinnerTimer_.stop();
    }
}

// ---- Resize anchor

void SettingsScene::SetResizeAnchor(QPoint viewPoint) {
    anchor_ = nullptr;
    anchorOffset_ = 0.0;
    if (views().isEmpty()) {
        return;
    }
    QGraphicsView* view = views().constFirst();
    viewPoint.setY(std::max(0, viewPoint.y()));
    const QPointF at = view->mapToScene(viewPoint);
    // A strip 3 units high across the whole scene: only the height of the point matters, so a gap
    // between two thumbnails still finds a neighbour. Thumbnails are preferred, then the parent of
    // a name item, then a category.
    const QList<QGraphicsItem*> strip =
        items(QRectF(0.0, at.y(), sceneRect().width(), 3.0), Qt::IntersectsItemBoundingRect);
    if (strip.isEmpty()) {
        return;
    }
    QGraphicsItem* chosen = nullptr;
    for (QGraphicsItem* item : strip) {
        if (item->type() == SettingThumbnail::Type) {
            chosen = item;
            break;
        }
    }
    if (chosen == nullptr) {
        for (QGraphicsItem* item : strip) {
            if (dynamic_cast<SettingName*>(item) != nullptr) {
                chosen = item->parentItem();
                break;
            }
        }
    }
    if (chosen == nullptr) {
        for (QGraphicsItem* item : strip) {
            if (dynamic_cast<CategoryObject*>(item) != nullptr) {
                chosen = item;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        // Any other item anchors with offset 0, which puts it at the top edge of the view.
        anchor_ = strip.constFirst();
        return;
    }
    anchor_ = chosen;
    anchorOffset_ = view->mapFromScene(chosen->scenePos()).y();
}

void SettingsScene::DropResizeAnchor() {
    anchor_ = nullptr;
    anchorOffset_ = 0.0;
}

int SettingsScene::AnchorScrollValue() const {
    // To be read after the new layout. An anchor at scene height 900 shown 100 below the top edge
    // has offset 100; if the layout moves it to 1200, the scroll value becomes 1100. Without an
    // anchor the result is 0.
    return anchor_ != nullptr ? static_cast<int>(anchor_->scenePos().y() - anchorOffset_) : 0;
}
