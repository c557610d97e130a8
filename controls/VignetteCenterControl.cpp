/*
 * Turns pointer events of the whole application into a text value for one parameter key.
 * CenterPickButton starts picking from its clicked signal, watches events through a filter on the
 * application object, and reports global positions or asks for the middle. VignetteCenterControl
 * receives these signals, maps a position into the preview scene and emits ValueChanged, followed
 * by AddUndoStep when the signal is final. The picking flag, the event filter, the icon and the
 * override cursor are set in GetPosition and undone on release, so a change to one side needs its
 * counterpart on the other.
 */
#include "controls/VignetteCenterControl.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStringList>

#include "controls/PreviewSceneSource.h"
#include "model/GeneralFilter.h"
#include "resources/EmulsorResources.h"

namespace {

const QString kDefault = QStringLiteral("0.5 0.5");

// Looked up on each use, so no view pointer is kept that could go stale. Gives null when the
// window is null or no PreviewSceneSource, or when there is no scene or no view on it; of several
// views the first counts.
QGraphicsView* PreviewView(QWidget* window) {
    const auto* source = dynamic_cast<const PreviewSceneSource*>(window);
    QGraphicsScene* scene = source ? source->PreviewScene() : nullptr;
    if (!scene || scene->views().isEmpty())
        return nullptr;
    return scene->views().front();
}

// A graphics view shows its scene in a child viewport, and widgetAt finds that viewport, so the
// parent is what gets tested.
bool OverGraphicsView(QPoint global) {
    QWidget* under = QApplication::widgetAt(global);
    return under && qobject_cast<QGraphicsView*>(under->parentWidget());
}

}  // namespace

CenterPickButton::CenterPickButton(QWidget* parent) : QToolButton(parent) {
    SetNormalIcon();
    connect(this, &QToolButton::clicked, this, &CenterPickButton::GetPosition);
}

void CenterPickButton::SetNormalIcon() {
    QIcon icon;
    icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/vignette_center.png")), QIcon::Normal,
                   QIcon::Off);
    icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/vignette_hover.png")), QIcon::Active,
                   QIcon::Off);
    setIcon(icon);
}

void CenterPickButton::GetPosition() {
    emit ChangeShowOriginal(true);
    picking = true;
    setIcon(QIcon(QStringLiteral(":/icons/vignette_reset.png")));
    QApplication::setOverrideCursor(Qt::CrossCursor);
    emit resetToDefaultPosition(false);
    // This runs from the clicked signal, when the release that made the click has already passed
    // the application's filters, so that release cannot end the picking it started.
    qApp->installEventFilter(this);
}

bool CenterPickButton::eventFilter(QObject* watched, QEvent* event) {
    if (!picking)
        return false;
    // A pointer event reaches the application's filters twice: first for the native window, then
    // for the widget it is delivered to. Only the widget's copy says who received it; swallowing
    // the window's copy would keep every release away from the button.
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        // Moves are not checked for being over the preview; setPosition drops the points that lie
        // too far outside the image.
        case QEvent::MouseMove:
            if (watched == this)
                emit resetToDefaultPosition(false);
            else
                emit positionSelected(static_cast<QMouseEvent*>(event)->globalPosition().toPoint(),
                                      false);
            return true;
        case QEvent::MouseButtonRelease: {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // Picking is ended before the final signals go out, so their receivers already find
            // the normal cursor and no filter. A release elsewhere sends no final signal, and the
            // value of the last accepted move stays without an undo step.
            qApp->removeEventFilter(this);
            picking = false;
            SetNormalIcon();
            QApplication::restoreOverrideCursor();
            emit ChangeShowOriginal(false);
            if (watched == this)
                emit resetToDefaultPosition(true);
            else if (OverGraphicsView(global))
                emit positionSelected(global, true);
            return true;
        }
        default:
            return false;
    }
}

VignetteCenterControl::VignetteCenterControl(int key, QWidget* window, const QString& label,
                                             const QString& toolTip, int labelWidth)
    : window(window), key(key) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignHCenter);
    auto* text = new QLabel(label, this);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setToolTip(toolTip);
    if (labelWidth != 0)
        text->setFixedWidth(labelWidth);
    layout->addWidget(text);

    button = new CenterPickButton(this);
    button->setStyleSheet(QStringLiteral("QToolButton{ border: 0px;}"));
    button->setIconSize(QSize(17, 17));
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    layout->addWidget(button);
    connect(button, &CenterPickButton::positionSelected, this, &VignetteCenterControl::setPosition);
    connect(button, &CenterPickButton::resetToDefaultPosition, this,
            &VignetteCenterControl::setDefaultPosition);
    connect(button, &CenterPickButton::SaveLastValue, this, &VignetteCenterControl::saveLastValue);
    connect(button, &CenterPickButton::RestoreLastValue, this,
            &VignetteCenterControl::restoreLastValue);
}

// Takes "x y" text, so "0.25 0.75" gives 0.25 and 0.75. Text with fewer than two parts leaves the
// position as it was. Nothing is emitted here, so setting a value from outside does not echo back.
void VignetteCenterControl::SetValueWithKey(int valueKey, const QVariant& value) {
    if (valueKey != key)
        return;
    const QStringList parts = value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() >= 2) {
        positionX = parts[0].toFloat();
        positionY = parts[1].toFloat();
    }
}

// Without a filter, or with a value that has no text form, the saved text becomes empty.
void VignetteCenterControl::saveLastValue() {
    GeneralFilter* context = GeneralFilter::Instance();
    const QVariant value = context ? context->CurrentParameters().value(key) : QVariant();
    lastValue = value.canConvert<QString>() ? value.toString() : QString();
}

void VignetteCenterControl::restoreLastValue() {
    emit ValueChanged(key, lastValue);
}

void VignetteCenterControl::setDefaultPosition(bool final) {
    emit ValueChanged(key, kDefault);
    if (final)
        emit AddUndoStep();
}

void VignetteCenterControl::setPosition(QPoint global, bool final) {
    QGraphicsView* view = PreviewView(window);
    if (!view)
        return;
    const QPointF p = view->mapToScene(view->viewport()->mapFromGlobal(global));
    const QRectF r = view->sceneRect();
    if (r.width() <= 0.0 || r.height() <= 0.0)
        return;
    // Reaches from a third before the scene to a third past it: a scene 600 wide starting at 0
    // accepts x from -200 to 800. A point outside returns before the undo step too, even when it
    // is final.
    const QRectF accepted(r.x() - r.width() / 3.0, r.y() - r.height() / 3.0, r.width() * 5.0 / 3.0,
                          r.height() * 5.0 / 3.0);
    if (!accepted.contains(p))
        return;
    // In that scene x = 150 is written as 0.25 and x = -150 as -0.25. Plain %1 markers format in
    // the C locale, so the decimal sign is a point in each UI language, as toFloat in
    // SetValueWithKey expects.
    emit ValueChanged(key, QStringLiteral("%1 %2")
                               .arg(p.x() / r.width(), 0, 'g', -1)
                               .arg(p.y() / r.height(), 0, 'g', -1));
    if (final)
        emit AddUndoStep();
}

void VignetteCenterControl::onChangeShowOriginal(bool on) {
    emit ChangeShowOriginal(on);
}
