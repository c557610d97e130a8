/*
 * Shows image thumbnails in a list that is dragged, flung and clicked by its own mouse handling.
 * Press, move and release share the press position, the samples and the clock, and a release ends
 * in a fling, a click or a finished resize. Plain clicks, arrow keys and removals meet in
 * SetCurrentIndex. The scroll bar is opened to the full int range so that a drag can pass the
 * ends, while minScroll and maxScroll hold the real limits. Entries wait in a pending list, which
 * hands out the ids nearest the current row first.
 */
#include "preview/MultipleThumbnailsWidget.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>

#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "model/GeneralFilter.h"
#include "preview/PaneAutoHide.h"
#include "preview/PreviewMessage.h"
#include "system/Preferences.h"

namespace {

// The QImage format that reads the thumbnail's samples as they lie in memory; Invalid when the
// layout has none.
QImage::Format FormatFor(const PixelLayout& layout) {
    // Two channels, or four with alpha not last, have no match here, and MakeThumbnailIcon then
    // gives no icon.
    switch (layout.totalChannels) {
        case 1:
            return QImage::Format_Grayscale8;
        case 3:
            return QImage::Format_RGB888;
        case 4:
            return layout.alphaLast != 0 ? QImage::Format_RGBA8888 : QImage::Format_Invalid;
        default:
            return QImage::Format_Invalid;
    }
}

}  // namespace

MultipleThumbnailsWidget::MultipleThumbnailsWidget(QWidget* parent, int minimumEdge, float spacing_,
                                                   int orientation_, bool showNames_,
                                                   int /*unused*/, bool wrap_)
    : QListWidget(parent),
      spacing(spacing_),
      orientation(orientation_),
      showNames(showNames_),
      wrap(wrap_) {
    setFrameShape(QFrame::NoFrame);
    setObjectName(QStringLiteral("MultiThumbWidget"));
    // Orientation 1 is a single row that scrolls sideways; any other value wraps into rows and
    // scrolls downwards. The chosen bar is the one that dragging and animation work on.
    if (orientation == 1) {
        setFlow(QListView::LeftToRight);
        setWrapping(false);
        scrollBar = horizontalScrollBar();
        itemEdge = height();
    } else {
        setFlow(QListView::LeftToRight);
        setWrapping(true);
        scrollBar = verticalScrollBar();
        itemEdge = width();
    }
    // The widget has no final size yet, so twice the minimum edge serves as a floor: a minimum of
    // 64 makes icons of at least 128 until a resize sets the edge.
    itemEdge = std::max(itemEdge, 2 * minimumEdge);
    connect(scrollBar, &QScrollBar::rangeChanged, this, &MultipleThumbnailsWidget::OnRangeChanged);
    // Called once by hand, as the signal comes only with a change; it records the limits and opens
    // the range. The animation does not exist yet, which the slot allows for.
    OnRangeChanged(scrollBar->minimum(), scrollBar->maximum());

    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Drag distances are pixels, so the scroll bar's values have to be pixels too.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The bars are hidden but still hold the position that the drag and the animation change.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setSelectionBehavior(QAbstractItemView::SelectItems);

    gestureClock.start();
    scrollAnimation = std::make_shared<QPropertyAnimation>(scrollBar, "value");
    connect(scrollAnimation.get(), &QPropertyAnimation::finished, this,
            &MultipleThumbnailsWidget::OnScrollAnimationFinished);

    GeneralFilter* context = GeneralFilter::Instance();
    if (context != nullptr && context->HostAdapter() != nullptr &&
        context->HostAdapter()->HostKind() == 1) {
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this,
                &MultipleThumbnailsWidget::ShowContextMenu);
    }
    // Moves without a held button must arrive as well, since hovering over the top edge switches
    // to the resize cursor.
    setMouseTracking(true);

    widthHint = 200;
    // The height the last widget stored on its destruction; the floor keeps the strip tall enough
    // to be seen and grabbed.
    stripHeight = Preferences().BatchWidgetHeight();
    if (stripHeight <= 50) {
        stripHeight = 50;
    }
    MakeThumbnailShadow(shadow);
}

MultipleThumbnailsWidget::~MultipleThumbnailsWidget() {
    Preferences().SetBatchWidgetHeight(stripHeight);
    scrollAnimation->stop();
}

QSize MultipleThumbnailsWidget::sizeHint() const {
    return QSize(widthHint, std::min(stripHeight, maximumHeight()));
}

// Searches row by row, as ids stay with their entries while rows shift on a removal. An unknown id
// gives null.
QListWidgetItem* MultipleThumbnailsWidget::ItemById(int id) const {
    for (int r = 0; r < count(); ++r) {
        if (item(r)->data(kIdRole).toInt() == id) {
            return item(r);
        }
    }
    return nullptr;
}

void MultipleThumbnailsWidget::AddImage(int id, const Image<unsigned char>& thumbnail,
                                        const QString& name, const QString& toolTip) {
    // Constructed with the list as parent, the item is appended to it at once and owned by it.
    auto* entry = new QListWidgetItem(this);
    // Without an icon the entry is still listed and queued, so UpdateThumbnail can supply one
    // later.
    if (const std::shared_ptr<QIcon> icon = MakeThumbnailIcon(thumbnail, itemEdge)) {
        entry->setIcon(*icon);
    }
    entry->setToolTip(toolTip.isEmpty() ? name : toolTip);
    if (showNames) {
        entry->setText(name);
    }
    entry->setData(kIdRole, id);
    pending.append(entry);
}

// An unknown id, or a thumbnail that yields no icon, leaves the entry as it was.
void MultipleThumbnailsWidget::UpdateThumbnail(int id, const Image<unsigned char>& thumbnail,
                                               bool relayout) {
    QListWidgetItem* entry = ItemById(id);
    if (entry == nullptr) {
        return;
    }
    const std::shared_ptr<QIcon> icon = MakeThumbnailIcon(thumbnail, itemEdge);
    if (!icon) {
        return;
    }
    entry->setIcon(*icon);
    if (relayout && width() > 0 && height() > 0) {
        ApplySizing(width(), height());
    }
}

// Centres the thumbnail with its shadow on a transparent square, so icons of all proportions line
// up: 60 by 40 in an edge of 100 starts at 20, 30. An empty thumbnail gives a blank icon; null is
// returned for one that reaches beyond the square, has no matching format or fails while drawing.
std::shared_ptr<QIcon> MultipleThumbnailsWidget::MakeThumbnailIcon(
    const Image<unsigned char>& thumbnail, int edge) {
    const PixelRect r = thumbnail.Bounds();
    if (!r.IsEmpty() && (r.left < 0 || r.top < 0 || r.right > edge || r.bottom > edge)) {
        return nullptr;
    }
    try {
        const int w = std::max(0, r.Width());
        const int h = std::max(0, r.Height());
        QImage picture;
        if (w > 0 && h > 0) {
            const QImage::Format format = FormatFor(thumbnail.layout);
            if (format == QImage::Format_Invalid) {
                return nullptr;
            }
            // The image refers to the thumbnail's memory without copying it. That is enough here,
            // as both drawings are done before the method returns.
            picture = QImage(thumbnail.Row(r.top), w, h, thumbnail.buffer.rowBytes, format);
        }
        const QPoint offset((edge - w) / 2, (edge - h) / 2);
        const auto draw = [&] {
            QPixmap pixmap(edge, edge);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            if (h >= 1) {
                DrawDropShadow(painter, shadow, offset.x(), offset.y(), w, h);
            }
            if (!picture.isNull()) {
                painter.drawImage(offset, picture);
            }
            painter.end();
            return pixmap;
        };
        auto icon = std::make_shared<QIcon>(draw());
        // Selected items show their thumbnail untinted.
        icon->addPixmap(draw(), QIcon::Selected, QIcon::Off);
        return icon;
    } catch (const std::bad_alloc&) {
        // Only a lack of memory is reported to the user; other exceptions also end in null, but
        // without a message.
        ShowPreviewCritical(PreviewOutOfMemoryText());
    } catch (...) {
    }
    return nullptr;
}

// Scales a rectangle to fit a share of the given size and keeps its proportions: 300 by 200 in 150
// by 150 with factors of 1 gives scale 0.5 and 150 by 100. The rectangle must not be empty, as its
// width and height are divisors.
std::pair<double, QRect> MultipleThumbnailsWidget::FitScale(const QRect& r, QSize size, double fx,
                                                            double fy) {
    const double tw = std::max(10.0, size.width() * fx);
    const double th = std::max(10.0, size.height() * fy);
    const double scale = std::min(tw / r.width(), th / r.height());
    // Rounds halves upwards for negative values too. Edges are scaled rather than widths, so
    // rectangles that touch before scaling still touch after it.
    const auto scaled = [scale](int c) { return static_cast<int>(std::floor(c * scale + 0.5)); };
    int left = scaled(r.left());
    int top = scaled(r.top());
    int right = scaled(r.left() + r.width());
    int bottom = scaled(r.top() + r.height());
    // A very thin rectangle can round to nothing, as a height of 1 does at scale 0.1; it keeps one
    // pixel.
    if (right - left < 1) {
        right = left + 1;
    }
    if (bottom - top < 1) {
        bottom = top + 1;
    }
    return {scale, QRect(left, top, right - left, bottom - top)};
}

// Queues every entry again in row order, without duplicates, as the list is emptied first.
int MultipleThumbnailsWidget::RebuildPendingList() {
    pending.clear();
    for (int r = 0; r < count(); ++r) {
        pending.append(item(r));
    }
    return count();
}

void MultipleThumbnailsWidget::QueueThumbnail(int id) {
    QListWidgetItem* entry = ItemById(id);
    if (entry != nullptr && !pending.contains(entry)) {
        pending.append(entry);
    }
}

// Takes the entry nearest the current row out of the queue and returns its id, or -1 when none
// waits. Of two entries equally near, the one queued earlier wins.
int MultipleThumbnailsWidget::TakeNextPending() {
    if (pending.isEmpty()) {
        return -1;
    }
    const int c = currentRow();
    // Starts above any real distance: with 10 entries and row 4 current it is 26, while the
    // farthest row is 5 away.
    int best = std::abs(c - 3 * count());
    qsizetype chosen = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const int distance = std::abs(c - row(pending.at(i)));
        if (distance < best) {
            best = distance;
            chosen = i;
        }
    }
    QListWidgetItem* entry = pending.takeAt(chosen);
    return entry->data(kIdRole).toInt();
}

// Besides collecting the ids, this queues the selected entries again. SelectedIndices below leaves
// the queue alone.
void MultipleThumbnailsWidget::SelectedIds(std::vector<int>& ids) {
    ids.clear();
    for (QListWidgetItem* entry : selectedItems()) {
        if (!pending.contains(entry)) {
            pending.append(entry);
        }
        ids.push_back(entry->data(kIdRole).toInt());
    }
}

// Returns the ids of the selected entries, not their rows.
QList<int> MultipleThumbnailsWidget::SelectedIndices() const {
    QList<int> ids;
    for (QListWidgetItem* entry : selectedItems()) {
        ids.append(entry->data(kIdRole).toInt());
    }
    return ids;
}

// The target is a row, while the signal carries ids. Rows outside the list are ignored, so callers
// may pass -1 or the row of an empty list. With force, the row is set and announced even if it is
// current already.
void MultipleThumbnailsWidget::SetCurrentIndex(int target,
                                               QItemSelectionModel::SelectionFlags flags,
                                               bool emitSignal, bool animate, bool force) {
    if (target >= count() || target < 0) {
        return;
    }
    // Remembered before scrollToItem jumps, so the animation can start from where the view stood.
    const int oldValue = scrollBar->value();
    if (target != currentRow() || force) {
        const int oldRow = currentRow();
        const int oldId =
            (oldRow >= 0 && oldRow < count()) ? item(oldRow)->data(kIdRole).toInt() : -1;
        setCurrentRow(target, flags);
        if (emitSignal && oldId != -1) {
            emit CurrentItemChangedSignal(oldId, currentItem()->data(kIdRole).toInt());
        }
    }
    QListWidgetItem* current = currentItem();
    if (current == nullptr) {
        return;
    }
    const QRect rect = visualItemRect(current);
    // Distance from the item to the nearer end of the viewport, negative when it sticks out. In a
    // viewport 800 wide an item from 700 to 779 has 20 left, so it is centred.
    const int m = orientation == 1
                      ? std::min(rect.left(), (viewport()->width() - 1) - rect.right())
                      : std::min(rect.top(), (viewport()->height() - 1) - rect.bottom());
    if (m <= 50 && flags != QItemSelectionModel::NoUpdate) {
        scrollToItem(current, QAbstractItemView::PositionAtCenter);
    } else {
        scrollToItem(current, QAbstractItemView::EnsureVisible);
    }
    // The bar itself accepts any value, so the real limits have to be applied here.
    const int value = std::clamp(scrollBar->value(), minScroll, maxScroll);
    if (isVisible() && animate && oldValue != value) {
        scrollAnimation->stop();
        scrollAnimation->setStartValue(oldValue);
        scrollAnimation->setEndValue(value);
        scrollAnimation->setDuration(animationDuration);
        scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
        scrollAnimation->start();
    } else {
        scrollBar->setValue(value);
    }
}

// Signals are held back while the items change, so listeners hear of the new selection once
// instead of once per item.
void MultipleThumbnailsWidget::SelectAll(bool on) {
    {
        const QSignalBlocker blocker(this);
        for (int r = 0; r < count(); ++r) {
            item(r)->setSelected(on);
        }
    }
    emit itemSelectionChanged();
}

// Listeners are told twice: first with nothing selected, then with the current entry selected, if
// there is one.
void MultipleThumbnailsWidget::SelectCurrentOnly() {
    {
        const QSignalBlocker blocker(this);
        for (int r = 0; r < count(); ++r) {
            item(r)->setSelected(false);
        }
    }
    emit itemSelectionChanged();
    if (QListWidgetItem* current = currentItem()) {
        const QSignalBlocker blocker(this);
        current->setSelected(true);
    }
    emit itemSelectionChanged();
}

void MultipleThumbnailsWidget::filesRemoved(QList<int> ids) {
    int firstRemoved = -1;
    // The row advances only past entries that stay, as takeItem moves the next one into the freed
    // row.
    for (int r = 0; r < count();) {
        QListWidgetItem* entry = item(r);
        if (ids.contains(entry->data(kIdRole).toInt())) {
            if (firstRemoved < 0) {
                firstRemoved = r;
            }
            // The queue holds plain pointers, so the entry must leave it before it is deleted.
            pending.removeAll(entry);
            delete takeItem(r);
        } else {
            ++r;
        }
    }
    // The entry before the first removed one becomes current: with rows 3 and 5 removed that is
    // row 2, and with row 0 removed it is the new row 0.
    const int first = firstRemoved >= 0 ? firstRemoved - 1 : -1;
    SetCurrentIndex(std::max(first, 0), QItemSelectionModel::ClearAndSelect, true, true, true);
    // SetCurrentIndex does nothing on an empty list, so listeners are told here that no image is
    // left.
    if (count() == 0) {
        emit CurrentItemChangedSignal(0, 0);
    }
}

void MultipleThumbnailsWidget::GotoNextImage() {
    if (count() == 0) {
        return;
    }
    // Among 10 entries, row 9 leads to row 0 with wrap; without it the row stays 9 and nothing
    // happens.
    const int next = wrap ? (currentRow() + 1) % count() : std::min(currentRow() + 1, count() - 1);
    if (next != currentRow()) {
        SetCurrentIndex(next, QItemSelectionModel::ClearAndSelect, true, true, false);
    }
}

void MultipleThumbnailsWidget::GotoPreviousImage() {
    if (count() == 0) {
        return;
    }
    // With wrap, both row 0 and no current row lead to the last entry.
    const int previous =
        wrap ? (currentRow() < 1 ? count() : currentRow()) - 1 : std::max(currentRow() - 1, 0);
    if (previous != currentRow()) {
        SetCurrentIndex(previous, QItemSelectionModel::ClearAndSelect, true, true, false);
    }
}

void MultipleThumbnailsWidget::OnRangeChanged(int minRange, int maxRange) {
    // The setRange call below raises the same signal again; without this test the widened range
    // would be taken for the real limits.
    if (minRange == INT_MIN) {
        return;  // our own widening below
    }
    // A running animation aims at a value from the old range, so it is finished at once and the
    // result is clamped to the new limits.
    if (scrollAnimation && scrollAnimation->state() == QAbstractAnimation::Running) {
        scrollAnimation->stop();
        scrollBar->setValue(scrollAnimation->endValue().toInt());
    }
    minScroll = minRange;
    maxScroll = maxRange;
    scrollBar->setRange(INT_MIN, INT_MAX);
    scrollBar->setValue(std::clamp(scrollBar->value(), minScroll, maxScroll));
}

// Lets a drag pass the ends at a third of its distance: with limits 0 and 900, a target of -90
// gives -30 and 960 gives 920.
int MultipleThumbnailsWidget::RubberBand(int target) const {
    if (target < minScroll) {
        return minScroll + (target - minScroll) / 3;
    }
    if (target > maxScroll) {
        return maxScroll + (target - maxScroll) / 3;
    }
    return target;
}

void MultipleThumbnailsWidget::ShowContextMenu(QPoint pos) {
    QListWidgetItem* entry = itemAt(pos);
    if (entry == nullptr) {
        return;
    }
    // A right click on an unselected entry selects just that one. On a selected entry the
    // selection stays, so the command applies to all of it.
    if (!entry->isSelected() && !(selectedItems().size() == 1 && currentRow() == row(entry))) {
        SetCurrentIndex(row(entry), QItemSelectionModel::ClearAndSelect, true, true, true);
    }
    QMenu menu(this);
    QAction* remove = menu.addAction(tr("Remove Image(s)"));
    if (menu.exec(viewport()->mapToGlobal(pos)) == remove) {
        // Nothing is removed here; the entries go when filesRemoved is called.
        emit removeSelected();
    }
}

// The cursor's shape doubles as the state of being on the resize edge, and the mouse handlers ask
// for it here.
bool MultipleThumbnailsWidget::ShowsResizeCursor() const {
    return cursor().shape() == Qt::SizeVerCursor;
}

void MultipleThumbnailsWidget::mousePressEvent(QMouseEvent* event) {
    // Kept for the release, whose own button state no longer contains the released button.
    pressButtons = event->buttons();
    if (ShowsResizeCursor()) {
        if (event->buttons() & Qt::LeftButton) {
            // Global coordinates, because the widget itself moves under the pointer while it is
            // resized.
            resizePressGlobal = event->globalPosition().toPoint();
            resizePressPos = pos();
            resizePressHeight = height();
        }
        return;
    }
    if (!(event->buttons() & Qt::RightButton)) {
        dragging = false;
        pressPos = event->position().toPoint();
        pressValue = scrollBar->value();
        // Pressing stops a running fling, so the list can be caught.
        scrollAnimation->stop();
        gestureClock.restart();
        samples.clear();
        // The press is the first sample, at time 0; Fling falls back on it as its reference.
        samples.emplace_back(Along(pressPos), 0);
    }
}

void MultipleThumbnailsWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    const int delta = Along(position) - Along(pressPos);
    const bool left = (event->buttons() & Qt::LeftButton) != 0;
    // Small movements stay a click. Once the threshold is passed the drag goes on, even if the
    // pointer returns to its start.
    if (left && !ShowsResizeCursor() && (dragging || std::abs(delta) > kDragThreshold)) {
        dragging = true;
        samples.emplace_back(Along(position), gestureClock.elapsed());
        // Computed from the value at the press, so rounding does not add up. The content follows
        // the pointer: pressed at 100 and moved 30 forward, the value is 70.
        scrollBar->setValue(RubberBand(pressValue - delta));
        return;
    }
    // The zero point stands for no resize in progress.
    if (resizePressGlobal != QPoint(0, 0)) {
        // Upwards is positive: from a height of 120, moving up by 30 gives 150, as far as the
        // limits allow.
        const int e = resizePressGlobal.y() - event->globalPosition().toPoint().y();
        const int newHeight = std::clamp(resizePressHeight + e, minimumHeight(), maximumHeight());
        // Inside an auto-hide pane the widget leaves its own geometry alone; the new height
        // reaches the parent through the size hint.
        if (qobject_cast<PaneAutoHide*>(parentWidget()) == nullptr) {
            move(x(), resizePressPos.y() - e);
            resize(width(), newHeight);
        }
        stripHeight = newHeight;
        updateGeometry();
    } else if (left) {
        if (ShowsResizeCursor()) {
            setCursor(savedCursor);
        }
    } else if (position.y() > 4) {
        if (ShowsResizeCursor()) {
            setCursor(savedCursor);
        }
    } else if (!ShowsResizeCursor()) {
        // Saved only on entering the top edge, or the resize cursor would overwrite the one to go
        // back to.
        savedCursor = cursor();
        setCursor(Qt::SizeVerCursor);
    }
    // The list's own handling would turn a held button into a rubber-band selection.
    if (event->buttons() == Qt::NoButton) {
        QListWidget::mouseMoveEvent(event);
    }
}

void MultipleThumbnailsWidget::mouseReleaseEvent(QMouseEvent* event) {
    const qint64 t = gestureClock.elapsed();
    if (ShowsResizeCursor()) {
        // Cleared before the resize handler is run by hand: with the mark gone it announces the
        // final item size, which it held back during the resize.
        resizePressGlobal = QPoint(0, 0);
        QResizeEvent resize(size(), QSize(0, 0));
        resizeEvent(&resize);
        return;
    }
    // A press that never became a drag counts as a click, unless the right button was involved.
    if (dragging && samples.size() >= 2) {
        Fling(t);
    } else if (!(pressButtons & Qt::RightButton)) {
        ClickAt(itemAt(event->position().toPoint()), event->modifiers());
    }
    dragging = false;
}

// Goes on scrolling after a drag, with a speed in pixels per millisecond taken from the samples. A
// pointer that rested for more than 100 ms before the release gives no speed.
void MultipleThumbnailsWidget::Fling(qint64 t) {
    const auto& last = samples.back();
    float v = 0.0f;
    if (t - last.second <= 100) {
        const auto& before = samples[samples.size() - 2];
        // The last step is used if it took at least 50 ms; a shorter one is too uncertain, so the
        // average since the press is taken.
        const auto& reference = (last.second - before.second >= 50) ? before : samples.front();
        const qint64 dt = last.second - reference.second;
        v = dt > 0 ? static_cast<float>(last.first - reference.first) / static_cast<float>(dt)
                   : 0.0f;
    }
    // A quarter of the way that this speed would cover in the full duration: 2 pixels per
    // millisecond over 400 ms gives 200.
    const int distance = static_cast<int>(std::floor(v * animationDuration * 0.25 + 0.5));
    const int value = scrollBar->value();
    const int target = RubberBand(value - distance);
    const bool inRange = value >= minScroll && value <= maxScroll;
    scrollAnimation->stop();
    scrollAnimation->setStartValue(value);
    // The end lies within the limits, so a list dragged past an end springs back even without
    // speed, and in half the time.
    scrollAnimation->setEndValue(std::clamp(target, minScroll, maxScroll));
    scrollAnimation->setDuration(
        static_cast<int>(std::floor(animationDuration * (inRange ? 1.0 : 0.5) + 0.5)));
    // A target beyond an end uses the curve that overshoots and returns, which looks like a
    // bounce.
    scrollAnimation->setEasingCurve(target >= minScroll && target <= maxScroll
                                        ? QEasingCurve::OutCubic
                                        : QEasingCurve::OutBack);
    scrollAnimation->start();
}

void MultipleThumbnailsWidget::ClickAt(QListWidgetItem* entry, Qt::KeyboardModifiers modifiers) {
    if (entry == nullptr) {
        return;
    }
    const int clicked = row(entry);
    // Other modifier bits, such as that of the keypad, would make the comparisons below fail.
    modifiers &= (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::NoModifier) {
        if (!(selectedItems().size() == 1 && clicked == currentRow())) {
            SetCurrentIndex(clicked, QItemSelectionModel::ClearAndSelect, true, true, true);
        }
    } else if (modifiers == Qt::ShiftModifier) {
        // The current row does not change here, so it stays the anchor: with row 5 current, Shift
        // and a click on row 2 select rows 2 to 5.
        const int from = std::min(currentRow(), clicked);
        const int to = std::max(currentRow(), clicked);
        {
            const QSignalBlocker blocker(this);
            for (int r = 0; r < count(); ++r) {
                item(r)->setSelected(r >= from && r <= to);
            }
        }
        emit itemSelectionChanged();
    } else if (modifiers == Qt::ControlModifier) {
        // The current entry is not toggled, so it keeps its selection.
        if (clicked != currentRow()) {
            const QSignalBlocker blocker(this);
            entry->setSelected(!entry->isSelected());
        }
        emit itemSelectionChanged();
    }
}

void MultipleThumbnailsWidget::wheelEvent(QWheelEvent* event) {
    // Left to the parent. The list's own handling would scroll by the widened range, past the real
    // limits.
    event->ignore();
}

void MultipleThumbnailsWidget::keyPressEvent(QKeyEvent* event) {
    // A held key counts once, so each press moves by one image.
    if (event->isAutoRepeat()) {
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            GotoPreviousImage();
            event->accept();
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            GotoNextImage();
            event->accept();
            break;
        default:
            break;
    }
}

void MultipleThumbnailsWidget::ApplySizing(int w, int h) {
    if (w <= 0 || h <= 0) {
        return;
    }
    const int base = orientation == 1 ? h - 2 : w;
    int iconWidth = base;
    int iconHeight = base;
    if (showNames) {
        // Room for two lines in the font of the first entry, or a fixed height while the list is
        // empty.
        const int textHeight = count() == 0 ? 25 : 2 * QFontMetrics(item(0)->font()).lineSpacing();
        if (orientation == 1) {
            iconWidth = base - textHeight;
        } else if (orientation == 2) {
            iconHeight = base + textHeight;
        }
    }
    // Spacing is a share of the icon size: in the strip an icon 100 wide with spacing 0.1 gets a
    // cell of 110.
    const int gridWidth = static_cast<int>(
        std::floor((orientation == 1 ? iconWidth : iconHeight) * (1.0 + spacing) + 0.5));
    setIconSize(QSize(iconWidth, iconHeight));
    setGridSize(QSize(gridWidth, iconHeight));
}

void MultipleThumbnailsWidget::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    const QSize size = event->size();
    if (size.width() <= 0 || size.height() <= 0) {
        return;
    }
    ApplySizing(size.width(), size.height());
    const int iconWidth = iconSize().width();
    // Thumbnails are made a fifth larger than shown: an icon width of 100 gives an edge of 120.
    const double x = iconWidth * 1.2 + 0.5;
    if (itemEdge < iconWidth) {
        itemEdge = static_cast<int>(std::floor(x));
        // Until the thumbnails are rendered again, enlarge what is there.
        for (int r = 0; r < count(); ++r) {
            QListWidgetItem* entry = item(r);
            const QIcon old = entry->icon();
            if (old.isNull()) {
                continue;
            }
            const QSize edge(itemEdge, itemEdge);
            QIcon grown(
                old.pixmap(edge).scaled(edge, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            // The picture for selected items is enlarged too, or Qt would tint the normal one.
            grown.addPixmap(old.pixmap(edge, QIcon::Selected, QIcon::Off)
                                .scaled(edge, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                            QIcon::Selected, QIcon::Off);
            entry->setIcon(grown);
        }
    }
    // Held back while the user drags the edge, so new thumbnails are not asked for at every step;
    // the release catches up on it.
    if (resizePressGlobal == QPoint(0, 0)) {
        itemEdge = static_cast<int>(std::floor(x));
        emit MaximumItemSizeChanged(itemEdge);
    }
    // Keeps the current entry in view after the new layout, with the selection unchanged and no
    // signal or animation.
    SetCurrentIndex(currentRow(), QItemSelectionModel::NoUpdate, false, false, false);
}
