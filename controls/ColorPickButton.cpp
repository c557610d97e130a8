/*
 * Runs a one-shot colour pick, with m_picking as its state. GetColor() starts it by installing an
 * application-wide filter and pushing an override cursor; eventFilter() ends it at the first mouse
 * release and undoes both. The destructor undoes them too if the button dies in mid-pick, so each
 * install and push must keep its matching removal.
 */
#include "controls/ColorPickButton.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGraphicsView>
#include <QPixmap>

#include "controls/ScreenPixel.h"
#include "resources/EmulsorResources.h"

namespace {

QString CursorImage(int pointKind) {
    switch (pointKind) {
        case -1:
            return QStringLiteral(":/icons/eyedropper_black_16_normal.png");
        case 0:
            return QStringLiteral(":/icons/eyedropper_gray_16_normal.png");
        case 1:
            return QStringLiteral(":/icons/eyedropper_white_16_normal.png");
        default:
            return QStringLiteral(":/cursors/eyedropper_black_16_normal.png");
    }
}

}  // namespace

ColorPickButton::ColorPickButton(QWidget* parent, int pointKind)
    : QToolButton(parent), m_pointKind(pointKind) {
    connect(this, &QToolButton::clicked, this, &ColorPickButton::GetColor);
}

ColorPickButton::~ColorPickButton() {
    if (m_picking) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

void ColorPickButton::GetColor() {
    // Override cursors form a stack, so a second start would leave one behind after the single
    // restore.
    if (m_picking) {
        return;
    }
    emit ChangeShowOriginal(true);
    m_picking = true;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(QCursor(ResourcePixmap(CursorImage(m_pointKind)), 0, 15));
}

bool ColorPickButton::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (!m_picking) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        case QEvent::MouseButtonRelease: {
            // The filter goes before the signals are sent, so a slot that opens a dialog gets its
            // mouse events normally.
            qApp->removeEventFilter(this);
            m_picking = false;
            QApplication::restoreOverrideCursor();
            emit ChangeShowOriginal(false);
            const QPoint at = QCursor::pos();
            const QWidget* under = QApplication::widgetAt(at);
            // widgetAt() returns the view's viewport, whose parent is the QGraphicsView; it gives
            // null outside the application's windows.
            if (under != nullptr &&
                qobject_cast<QGraphicsView*>(under->parentWidget()) != nullptr) {
                emit colorSelected(m_pointKind, GrabScreenPixel(at));
            }
            return true;
        }
        default:
            return false;
    }
}
