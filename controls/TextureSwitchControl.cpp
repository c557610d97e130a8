/*
 * Runs a texture button and the fading pop-up grid behind it. A press on the button goes through
 * OnChangeTextureClicked to ShowAt, which builds the lists on first use, finds a place on the
 * screen and fades in. Hovering and clicking in the grid emit the pop-up's TextureSelected; the
 * control shows that entry and passes its layer text on under its own key. List items refer to
 * textures by position, so the texture vector must stay as DoSetup found it. choiceMade, reset at
 * showing, decides at closing whether the previous state is asked back.
 */
#include "controls/TextureSwitchControl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "controls/ControlText.h"
#include "model/GeneralFilter.h"
#include "model/SettingsFolders.h"
#include "resources/EmulsorResources.h"

namespace {

constexpr int kFadeMilliseconds = 150;
constexpr int kReopenGuardMilliseconds = 300;

// Used to measure and elide names; its 9 points match the style sheet of the control's name label,
// so the two must change together.
QFont NameFont() {
    QFont font;
    font.setPointSize(9);
    return font;
}

QString FactoryTexturesFolder() {
    GeneralFilter* context = GeneralFilter::Instance();
    const QString root = context ? context->FactorySettingsFolder() : FactorySettingsRoot();
    return root + QLatin1String("/Textures/");
}

}  // namespace

TextureSwitchPopup::TextureSwitchPopup(QWidget* parent)
    : QDialog(parent, Qt::Popup),
      fadeAnimation(
          std::make_shared<QPropertyAnimation>(this, QByteArrayLiteral("windowOpacity"))) {
    reopenClock = [] {
        return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    };
    // The pop-up counts as hidden from its making on, so a press in the first 300 ms does not open
    // it. The clock must be set before this reading.
    lastHiddenAt = reopenClock();
    connect(fadeAnimation.get(), &QPropertyAnimation::finished, this,
            &TextureSwitchPopup::OnShowHideAnimationFinished);
    hide();
}

// Announces the first entry as chosen, synchronously; an empty result emits nothing. Has to run
// before DoSetup, whose items store positions in this vector.
void TextureSwitchPopup::ScanTextureFolder(const QString& folder, const QString& kind) {
    textures = ScanTextures(folder, kind);
    if (!textures.empty())
        emit TextureSelected(textures.front().get(), true);
}

TextureDef* TextureSwitchPopup::FindByFileName(const QString& fileName) const {
    return FindTextureByFileName(textures, fileName);
}

// Turns the position that DoSetup stored in the item back into its entry. An item without a
// number, or with one out of range, gives null.
TextureDef* TextureSwitchPopup::EntryOf(QListWidgetItem* item) const {
    if (!item)
        return nullptr;
    bool ok = false;
    const int position = item->data(Qt::UserRole).toInt(&ok);
    if (!ok || position < 0 || position >= int(textures.size()))
        return nullptr;
    return textures[size_t(position)].get();
}

// The limit is inclusive: hidden at 1000, the pop-up counts as recently hidden at 1300 but no
// longer at 1301.
bool TextureSwitchPopup::RecentlyHidden() const {
    return lastHiddenAt >= 0 && reopenClock() - lastHiddenAt <= kReopenGuardMilliseconds;
}

void TextureSwitchPopup::DoSetup() {
    if (setUpDone)
        return;
    auto* layout = new QHBoxLayout(this);
    categoryList = new QListWidget(this);
    categoryList->setObjectName(QStringLiteral("textureSwitchIconList"));
    categoryList->addItem(tr("All"));
    layout->addWidget(categoryList);

    const QFontMetrics metrics(NameFont());
    int widest = 0;
    int tallest = 0;
    for (const auto& texture : textures) {
        EnsureTextureSetting(*texture);
        const QRect bounds =
            metrics.boundingRect(metrics.elidedText(texture->name, Qt::ElideRight, 100));
        widest = std::max(widest, bounds.width());
        tallest = std::max(tallest, bounds.height());
    }
    // Leaves room for the icon above the name: with names up to 80 wide and 14 high the cell is
    // 120 by 134, and the list is at least 516 by 428, about four columns and three rows.
    const QSize cell(std::max(widest, 100) + 20, tallest + 120);

    textureList = new QListWidget(this);
    textureList->setObjectName(QStringLiteral("textureSwitchIconList"));
    textureList->setMinimumSize(int(cell.width() * 4.3), int(cell.height() * 3.2));
    textureList->setViewMode(QListView::IconMode);
    textureList->setResizeMode(QListView::Fixed);
    textureList->setMovement(QListView::Snap);
    textureList->setGridSize(cell);
    textureList->setIconSize(QSize(kTextureIconSide, kTextureIconSide));
    textureList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textureList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textureList->setFocusPolicy(Qt::NoFocus);
    textureList->setMouseTracking(true);
    connect(textureList, &QListWidget::itemClicked, this, &TextureSwitchPopup::OnItemClicked);
    connect(textureList, &QListWidget::itemEntered, this, &TextureSwitchPopup::OnListItemEntered);

    for (size_t i = 0; i < textures.size(); ++i) {
        TextureDef& texture = *textures[i];
        EnsureTextureThumbnail(texture, devicePixelRatioF());
        auto* item = new QListWidgetItem(QIcon(texture.thumbnail),
                                         metrics.elidedText(texture.name, Qt::ElideRight, 100));
        item->setData(Qt::UserRole, int(i));
        item->setToolTip(texture.name);
        textureList->addItem(item);
    }
    categories = TextureCategories(textures);
    categoryList->addItems(categories);
    layout->addWidget(textureList, 2);
    connect(categoryList, &QListWidget::itemClicked, this, &TextureSwitchPopup::OnCategoryClicked);

    int categoryWidth = 0;
    for (const QString& category : categories)
        categoryWidth = std::max(categoryWidth, metrics.boundingRect(category).width());
    categoryList->setMinimumWidth(categoryWidth + 50);
    categoryList->setMaximumWidth(categoryWidth + 50);

    FilterByCategory(QString());
    // SelectByName leaves the categories alone while none is selected, so the row "All" is
    // selected before a pending entry is applied.
    categoryList->setCurrentRow(0);
    setUpDone = true;
    if (pendingSelection)
        SelectByName(pendingSelection);
}

// Tries below the button with left edges aligned, else right edges aligned or above it; if either
// direction fails, beside the button; last, the lower right corner. On a screen of 0 to 1919 by 0
// to 1079, a 600 by 450 pop-up for a button from (1500, 900) to (1619, 1019) lands at (1019, 450),
// since 2100 passes the right edge and 1469 the bottom.
void TextureSwitchPopup::ShowAt(QPoint topLeft, QPoint bottomRight) {
    DoSetup();
    // Shown fully transparent first: the placement needs the size that the layout settles at
    // showing, and the window must not be seen before it is moved.
    setWindowOpacity(0.0);
    show();
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int al = available.left();
    const int at = available.top();
    const int ar = available.right();
    const int ab = available.bottom();
    const int w = width();
    const int h = height();

    bool fits = true;
    int x = 0;
    int y = 0;
    if (topLeft.x() + w < ar)
        x = topLeft.x();
    else if (bottomRight.x() - w > al)
        x = bottomRight.x() - w;
    else
        fits = false;
    if (bottomRight.y() + h < ab)
        y = bottomRight.y();
    else if (topLeft.y() - h > at)
        y = topLeft.y() - h;
    else
        fits = false;
    if (!fits) {
        fits = true;
        if (bottomRight.x() + w < ar)
            x = bottomRight.x();
        else if (topLeft.x() - w > al)
            x = topLeft.x() - w;
        else
            fits = false;
        if (topLeft.y() + h < ab)
            y = topLeft.y();
        else if (bottomRight.y() - h > at)
            y = bottomRight.y() - h;
        else
            fits = false;
    }
    if (!fits) {
        x = ar - w;
        y = ab - h;
    }
    move(x, y);
    fadeAnimation->stop();
    fadeAnimation->setDuration(kFadeMilliseconds);
    fadeAnimation->setStartValue(0.0);
    fadeAnimation->setEndValue(1.0);
    fadeAnimation->start();
}

// The filter goes on the window that is active at the first showing that finds one, and stays
// there. popupOpen lets the control save the state before the first preview.
void TextureSwitchPopup::showEvent(QShowEvent* event) {
    if (!filterInstalled) {
        if (QWidget* active = QApplication::activeWindow()) {
            active->installEventFilter(this);
            filterInstalled = true;
        }
    }
    shown = true;
    choiceMade = false;
    QDialog::showEvent(event);
    emit popupOpen();
}

void TextureSwitchPopup::hideEvent(QHideEvent* event) {
    shown = false;
    lastHiddenAt = reopenClock();
    QDialog::hideEvent(event);
}

// A close during the fade-out after a click reports true, so the fresh choice is not taken back.
void TextureSwitchPopup::closeEvent(QCloseEvent* event) {
    shown = false;
    lastHiddenAt = reopenClock();
    emit popupClosed(choiceMade);
    QDialog::closeEvent(event);
}

void TextureSwitchPopup::leaveEvent(QEvent*) {}

// The pop-up sits at fixed screen coordinates and would not follow the watched window, so it hides
// when that window moves or changes size. The filter outlasts a showing, hence the visibility
// test.
bool TextureSwitchPopup::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::DragMove:
        case QEvent::NonClientAreaMouseButtonPress:
            if (isVisible())
                hide();
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void TextureSwitchPopup::OnListItemEntered(QListWidgetItem* item) {
    // During the fade-out after a click the pointer may still cross items; a preview must not
    // replace the chosen texture then.
    if (choiceMade || !item)
        return;
    if (TextureDef* entry = EntryOf(item)) {
        // Connections are direct, so the flag covers what the receivers do: a SelectByName call
        // from there leaves the category filter as it is under the pointer.
        hoverPreview = true;
        emit TextureSelected(entry, false);
        hoverPreview = false;
    }
}

void TextureSwitchPopup::OnItemClicked(QListWidgetItem* item) {
    if (!item)
        return;
    if (TextureDef* entry = EntryOf(item))
        emit TextureSelected(entry, true);
    choiceMade = true;
    fadeAnimation->stop();
    fadeAnimation->setDuration(kFadeMilliseconds);
    fadeAnimation->setStartValue(1.0);
    fadeAnimation->setEndValue(0.0);
    fadeAnimation->start();
}

// Serves both fades: after the fade-in the opacity is 1 and nothing happens, after the fade-out it
// is near 0 and the pop-up hides.
void TextureSwitchPopup::OnShowHideAnimationFinished() {
    if (windowOpacity() < 0.05)
        hide();
}

// Before the lists exist the entry is just remembered for DoSetup, the latest call winning.
// Afterwards its item is selected and the category list moves to its category, unless that is
// empty, has no row, or the call comes from a hover preview.
void TextureSwitchPopup::SelectByName(TextureDef* entry) {
    if (!setUpDone) {
        pendingSelection = entry;
        return;
    }
    if (!entry)
        return;
    for (int row = 0; row < textureList->count(); ++row) {
        QListWidgetItem* item = textureList->item(row);
        if (EntryOf(item) == entry) {
            textureList->setCurrentItem(item);
            item->setSelected(true);
            break;
        }
    }
    if (hoverPreview || categoryList->selectedItems().isEmpty())
        return;
    EnsureTextureSetting(*entry);
    if (entry->category.isEmpty())
        return;
    for (int row = 0; row < categoryList->count(); ++row) {
        QListWidgetItem* item = categoryList->item(row);
        if (item->text() == entry->category) {
            categoryList->setCurrentItem(item);
            // Setting the current item in code emits no itemClicked, so the filter has to be
            // applied here.
            FilterByCategory(entry->category);
            break;
        }
    }
}

// Hides items instead of removing them, so rows and stored positions stay as built. An empty
// category shows the whole grid.
void TextureSwitchPopup::FilterByCategory(const QString& category) {
    if (!textureList)
        return;
    for (int row = 0; row < textureList->count(); ++row) {
        QListWidgetItem* item = textureList->item(row);
        if (category.isEmpty()) {
            item->setHidden(false);
        } else if (TextureDef* entry = EntryOf(item)) {
            item->setHidden(!PassesCategory(*entry, category));
        }
    }
}

void TextureSwitchPopup::OnCategoryClicked(QListWidgetItem* item) {
    if (!item)
        return;
    if (item->text() == tr("All"))
        FilterByCategory(QString());
    else if (!item->text().isEmpty())
        FilterByCategory(item->text());
}

// Building the lists first also applies a remembered selection, so a sibling can be drawn though
// the pop-up has not been opened yet.
TextureDef* TextureSwitchPopup::CurrentTexture() {
    DoSetup();
    const QList<QListWidgetItem*> selected = textureList->selectedItems();
    if (selected.size() != 1)
        return nullptr;
    TextureDef* entry = EntryOf(selected.front());
    return entry ? RandomSibling(textures, *entry, random) : nullptr;
}

TextureSwitchControl::TextureSwitchControl(int key, const QString& toolTip, const QString& kind,
                                           const QString& folder)
    : key(key), texturesFolder(folder.isEmpty() ? FactoryTexturesFolder() : folder) {
    setObjectName(QStringLiteral("textureSwitchControl"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button = new QWidget(this);
    button->setMinimumHeight(120);
    button->setContentsMargins(0, 0, 0, 0);
    button->setToolTip(toolTip);
    button->setObjectName(QStringLiteral("textureSwitchButton"));
    layout->addWidget(button);

    auto* inner = new QVBoxLayout(button);
    inner->setContentsMargins(5, 5, 5, 5);
    iconLabel = new QLabel(tr("Icon"), button);
    iconLabel->setObjectName(QStringLiteral("textureSwitchIcon"));
    QPixmap placeholder(100, 100);
    placeholder.fill(QColor(40, 40, 40));
    iconLabel->setPixmap(placeholder);
    iconLabel->setFixedSize(100, 100);
    iconLabel->setAlignment(Qt::AlignCenter);
    inner->addWidget(iconLabel, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    nameLabel = new QLabel(button);
    nameLabel->setStyleSheet(QStringLiteral("%1 { font-size:%2pt; %3}")
                                 .arg(QStringLiteral("QLabel"), QString::number(9), QString()));
    nameLabel->setFixedWidth(100);
    row->addWidget(nameLabel, 1, Qt::AlignLeft);
    handleLabel = new QLabel(button);
    handleLabel->setObjectName(QStringLiteral("textureSwitchHandle"));
    handleLabel->setFixedSize(17, 9);
    handleLabel->setPixmap(ResourcePixmap(QStringLiteral(":/icons/D-Arrow-Side-Passive")));
    row->addWidget(handleLabel, 0, Qt::AlignRight | Qt::AlignBottom);
    inner->addLayout(row);

    popup = new TextureSwitchPopup(this);
    // Connected before the scan, whose signal makes this control show the first texture; the
    // labels must exist by then. The control's own signal goes out during construction, before a
    // caller can connect to it.
    connect(popup, &TextureSwitchPopup::TextureSelected, this,
            &TextureSwitchControl::OnTextureSelected);
    connect(popup, &TextureSwitchPopup::popupOpen, this, &TextureSwitchControl::onPopupOpen);
    connect(popup, &TextureSwitchPopup::popupClosed, this, &TextureSwitchControl::onPopupClosed);
    popup->ScanTextureFolder(texturesFolder, kind);
}

QString TextureSwitchControl::ShownName() const {
    return nameLabel->text();
}

// A thumbnail loads once, so the pixel ratio of the first call, here or in DoSetup, decides its
// resolution. The name is elided at 80, within the label's 100.
void TextureSwitchControl::ShowEntry(TextureDef& entry) {
    EnsureTextureThumbnail(entry, iconLabel->devicePixelRatioF());
    iconLabel->setPixmap(entry.thumbnail);
    EnsureTextureSetting(entry);
    const QFontMetrics metrics(NameFont());
    nameLabel->setText(metrics.elidedText(entry.name, Qt::ElideRight, 80));
}

void TextureSwitchControl::UpdateThumbnail(const QString& fileName) {
    TextureDef* entry = popup->FindByFileName(fileName);
    if (!entry)
        return;
    ShowEntry(*entry);
    popup->SelectByName(entry);
}

void TextureSwitchControl::SelectTexture(TextureDef* entry) {
    if (!entry)
        return;
    ShowEntry(*entry);
    popup->SelectByName(entry);
    emit TextureSelected(key, TextureLayerText(*entry, key), true);
}

// Handles what the pop-up emits. Unlike SelectTexture it does not select the entry in the list, as
// the pop-up itself is the source.
void TextureSwitchControl::OnTextureSelected(TextureDef* entry, bool commit) {
    if (!entry)
        return;
    ShowEntry(*entry);
    emit TextureSelected(key, TextureLayerText(*entry, key), commit);
}

void TextureSwitchControl::onPopupOpen() {
    emit saveCurrentState(key);
}

void TextureSwitchControl::onPopupClosed(bool choiceMade) {
    if (!choiceMade)
        emit restoreConfig(key);
}

// A press on the button can close the open pop-up before arriving here, when IsShown is already
// false; the time guard keeps that press from reopening it.
void TextureSwitchControl::OnChangeTextureClicked() {
    if (popup->IsShown() || popup->RecentlyHidden())
        return;
    const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
    // The corner is the last pixel inside the button: one that is 110 wide and starts at x 200
    // ends at 309.
    const QPoint bottomRight =
        button->mapToGlobal(QPoint(button->width() - 1, button->height() - 1));
    popup->ShowAt(topLeft, bottomRight);
}

void TextureSwitchControl::mousePressEvent(QMouseEvent*) {
    OnChangeTextureClicked();
}

void TextureSwitchControl::enterEvent(QEnterEvent* event) {
    if (isEnabled())
        handleLabel->setPixmap(ResourcePixmap(QStringLiteral(":/icons/D-Arrow-Side-Hover")));
    QWidget::enterEvent(event);
}

void TextureSwitchControl::leaveEvent(QEvent* event) {
    if (isEnabled())
        handleLabel->setPixmap(ResourcePixmap(QStringLiteral(":/icons/D-Arrow-Side-Passive")));
    QWidget::leaveEvent(event);
}
