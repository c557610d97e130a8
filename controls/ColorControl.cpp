/*
 * Lets the user choose a colour from a dialog, a menu or the screen and reports it through one
 * path, ApplyColor. The dialog and the eyedropper then also add it to the recent colours, which
 * all controls share through g_history. Values pushed from outside only change the swatch. While
 * the eyedropper is active, the control filters the events of the whole application, so the
 * filter, m_picking and the override cursor have to be set and undone together.
 */
#include "controls/ColorControl.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "controls/ColorWell.h"
#include "controls/ScreenPixel.h"
#include "controls/VLColorDialog.h"
#include "model/GeneralFilter.h"
#include "resources/EmulsorResources.h"
#include "system/Preferences.h"

namespace {

// Number of living ColorControls: the first one creates g_history, the last one drops it. Neither
// variable is locked, so controls belong to the GUI thread.
int g_colorControlCount = 0;
std::shared_ptr<ColorHistory> g_history;

VLColor FromHostColor(const HostColor& color) {
    // Keeps the low 8 bits of the first three channels; a larger value would wrap, not clamp.
    return VLColor::FromRgb8(color[0] & 0xff, color[1] & 0xff, color[2] & 0xff);
}

QCursor EyedropperCursor() {
    // The hot spot (0, 15) lies at the left edge, in the bottom row of an icon 16 pixels high.
    return QCursor(ResourcePixmap(QStringLiteral(":/icons/eyedropper_16_normal.png")), 0, 15);
}

}  // namespace

ColorHistory::ColorHistory() {
    const Preferences preferences;
    for (int i = 0; i < kSize; ++i) {
        m_colors[i].FromString(preferences.ColorHistoryEntry(i));
    }
}

void ColorHistory::Add(const VLColor& color) {
    // Runs from the back so that each entry is copied before it is overwritten: 4 goes to 5, then
    // 3 to 4, down to 0 to 1. Counting upwards would spread entry 0 over the whole list.
    for (int i = kSize - 1; i > 0; --i) {
        m_colors[i] = m_colors[i - 1];
    }
    m_colors[0] = color;
    Preferences preferences;
    for (int i = 0; i < kSize; ++i) {
        preferences.SetColorHistoryEntry(i, m_colors[i].ToString());
    }
}

ColorControlSwatch::ColorControlSwatch(QWidget* parent) : QWidget(parent) {
    setFixedSize(32, 24);
}

void ColorControlSwatch::SetColor(const VLColor& color) {
    m_color = color;
    // Paints at once instead of waiting for the event loop, so the swatch keeps up with the
    // eyedropper's moves.
    repaint();
}

void ColorControlSwatch::paintEvent(QPaintEvent* /*event*/) {
    PaintColorWell(*this, QColor(0x99, 0x99, 0x99), m_color.ToQColor());
}

void ColorControlSwatch::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
    }
}

void ColorControlSwatch::mouseReleaseEvent(QMouseEvent* event) {
    // Opens the dialog only for a left press that began on this swatch. m_dialogOpen stays set
    // until the colour has been fetched, so a release that arrives meanwhile cannot open a second
    // dialog.
    if (event->button() == Qt::LeftButton && m_pressed && !m_dialogOpen) {
        m_pressed = false;
        m_dialogOpen = true;
        VLColorDialog dialog(m_color, QApplication::activeWindow());
        m_color = dialog.GetColor();
        m_dialogOpen = false;
        if (!dialog.WasCancelled()) {
            emit ColorPicked(m_color);
            repaint();
        }
    }
    m_pressed = false;
}

QIcon ColorMenuIcon(const VLColor& color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    // Both squares are centred: 1 + 14 + 1 and 3 + 10 + 3 make 16, which leaves a black frame 1
    // pixel wide and a white ring 2 pixels wide.
    painter.fillRect(QRect(1, 1, 14, 14), Qt::white);
    painter.fillRect(QRect(3, 3, 10, 10), color.ToQColor());
    painter.end();
    return QIcon(pixmap);
}

ColorControl::ColorControl(int key, const QString& label, const QString& toolTip,
                           bool withEyedropper)
    : m_key(key),
      m_label(new QLabel(label)),
      m_swatch(new ColorControlSwatch),
      m_menuButton(new QToolButton),
      m_withEyedropper(withEyedropper) {
    // The count is raised in every case, because the left operand is evaluated first; the
    // destructor's decrement relies on that.
    if (g_colorControlCount++ == 0 || !g_history) {
        g_history = std::make_shared<ColorHistory>();
    }
    m_history = g_history;
    m_white = VLColor::FromRgb8(255, 255, 255);
    m_black = VLColor::FromRgb8(0, 0, 0);
    // Black and white remain when there is no filter or host, or when the host does not deliver a
    // colour. The host is asked only here, so later menus show the same two colours.
    m_foreground = m_black;
    m_background = m_white;
    if (GeneralFilter* filter = GeneralFilter::Instance()) {
        if (IHostAdapter* host = filter->HostAdapter()) {
            HostColor color{};
            if (host->ForegroundColor(color) == VLResult::kSuccess) {
                m_foreground = FromHostColor(color);
            }
            if (host->BackgroundColor(color) == VLResult::kSuccess) {
                m_background = FromHostColor(color);
            }
        }
    }
    setToolTip(toolTip);
    connect(m_swatch, &ColorControlSwatch::ColorPicked, this, &ColorControl::SwatchColorPicked);
    m_menuButton->setObjectName(QStringLiteral("colorControlButton"));
    m_menuButton->setIcon(QIcon(QStringLiteral(":/icons/color_picker_menu_16_normal.png")));
    BuildMenu();
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setStyleSheet(QStringLiteral(
        "QToolButton#colorControlButton {padding-left:9px;padding-right:11px;padding-top:3px;"
        "padding-bottom:3px;}"));
    // Lets eventFilter see the press before the button does, in time to replace the menu that is
    // about to open.
    m_menuButton->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    // The widgets were created without a parent; adding them to the layout makes them children of
    // this control, which then deletes them.
    layout->addWidget(m_label);
    layout->addWidget(m_swatch);
    layout->addWidget(m_menuButton);
    connect(this, &ColorControl::colorSelected, this, &ColorControl::EyeDropperColorSelected);
}

ColorControl::~ColorControl() {
    // A control destroyed in the middle of a pick must take back its override cursor, or the whole
    // application would keep it.
    if (m_picking) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
    // The own reference goes first, so that the last control's reset of g_history frees the list
    // unless a caller of SharedHistory still holds it.
    m_history.reset();
    if (--g_colorControlCount == 0) {
        g_history.reset();
    }
}

std::shared_ptr<ColorHistory> ColorControl::SharedHistory() {
    return g_history;
}

VLColor ColorControl::CurrentColor() const {
    return m_swatch->Color();
}

void ColorControl::BuildMenu() {
    auto menu = std::make_unique<QMenu>();
    if (m_withEyedropper) {
        menu->addAction(QIcon(QStringLiteral(":/icons/eyedropper_16_normal.png")), tr("Eyedropper"),
                        this, &ColorControl::EyedropperSelected);
    }
    menu->addSeparator();
    menu->addAction(ColorMenuIcon(m_foreground), tr("Foreground Color"), this,
                    &ColorControl::ForegroundSelected);
    menu->addAction(ColorMenuIcon(m_background), tr("Background Color"), this,
                    &ColorControl::BackgroundSelected);
    menu->addSeparator();
    menu->addAction(ColorMenuIcon(m_black), tr("Black"), this, &ColorControl::BlackSelected);
    menu->addAction(ColorMenuIcon(m_white), tr("White"), this, &ColorControl::WhiteSelected);
    menu->addSeparator();
    for (int i = 0; i < ColorHistory::kSize; ++i) {
        QAction* action = menu->addAction(ColorMenuIcon(m_history->At(i)), tr("History %1").arg(i),
                                          this, &ColorControl::ColorHistorySelected);
        action->setData(i);
        m_historyActions[i] = action;
    }
    // The button does not own its menu, m_menu does. The new menu is set before the assignment
    // deletes the old one, and m_historyActions already points to the new actions by then.
    m_menuButton->setMenu(menu.get());
    m_menu = std::move(menu);
}

// Updates this control's menu only; the other controls pick up the shared list when their button
// is next pressed.
void ColorControl::RefreshHistoryIcons() {
    for (int i = 0; i < ColorHistory::kSize; ++i) {
        if (m_historyActions[i] != nullptr) {
            m_historyActions[i]->setIcon(ColorMenuIcon(m_history->At(i)));
        }
    }
}

void ColorControl::ApplyColor(const VLColor& color) {
    // The swatch changes first, so receivers of the signals already get the new colour from
    // CurrentColor.
    m_swatch->SetColor(color);
    emit valueChanged(color);
    emit ValueChanged(m_key, QVariant(color.ToString()));
    emit AddUndoStep();
}

void ColorControl::AddToHistory(const VLColor& color) {
    m_history->Add(color);
    RefreshHistoryIcons();
}

// Emits nothing, so a pushed value is not reported back and adds neither an undo step nor a recent
// colour.
void ColorControl::SetValueWithKey(int key, const QVariant& value) {
    if (key != m_key) {
        return;
    }
    VLColor color = m_swatch->Color();
    color.FromString(value.toString());
    m_swatch->SetColor(color);
}

void ColorControl::SwatchColorPicked(const VLColor& color) {
    ApplyColor(color);
    AddToHistory(color);
}

void ColorControl::ForegroundSelected() {
    ApplyColor(m_foreground);
}

void ColorControl::BackgroundSelected() {
    ApplyColor(m_background);
}

void ColorControl::WhiteSelected() {
    ApplyColor(m_white);
}

void ColorControl::BlackSelected() {
    ApplyColor(m_black);
}

void ColorControl::ColorHistorySelected() {
    // sender() is null when the slot is called directly and not by a menu action; nothing happens
    // then.
    const auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr) {
        return;
    }
    const int index = action->data().toInt();
    if (index >= 0 && index < ColorHistory::kSize) {
        // A recent colour is applied without being added again, so choosing it does not reorder
        // the list.
        ApplyColor(m_history->At(index));
    }
}

void ColorControl::EyedropperSelected() {
    // Override cursors are stacked, and a pick restores just one; starting twice would leave one
    // behind.
    if (m_picking) {
        return;
    }
    m_picking = true;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(EyedropperCursor());
}

// Reached through colorSelected; eventFilter adds the colour to the history itself, after this has
// run.
void ColorControl::EyeDropperColorSelected(QRgb color) {
    ApplyColor(VLColor::FromRgb8(qRed(color), qGreen(color), qBlue(color)));
}

// Serves two registrations: on the menu button for the control's whole life, and on the
// application during a pick. Returning true keeps the event from its receiver.
bool ColorControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_menuButton && event->type() == QEvent::MouseButtonPress) {
        // Rebuilt at every press, so that the icons show the current colours.
        BuildMenu();
        return false;
    }
    if (!m_picking) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseMove: {
            // Moves change the swatch only and send no signal; the parameter gets its value at the
            // release.
            const QRgb pixel = GrabScreenPixel(QCursor::pos());
            VLColor shown = VLColor::FromRgb8(qRed(pixel), qGreen(pixel), qBlue(pixel));
            m_swatch->SetColor(shown);
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease: {
            // Filtering ends before the colour is sent out, so events that arise while receivers
            // run are delivered normally again. The release of any mouse button ends the pick.
            qApp->removeEventFilter(this);
            m_picking = false;
            const QRgb pixel = GrabScreenPixel(QCursor::pos());
            emit colorSelected(pixel);
            AddToHistory(VLColor::FromRgb8(qRed(pixel), qGreen(pixel), qBlue(pixel)));
            QApplication::restoreOverrideCursor();
            return true;
        }
        default:
            return false;
    }
}
