// FilterWindow: the application-wide single keys, the wheel and tool-tip rules, Enter as OK and
// dropped files.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "model/GeneralFilter.h"
#include "preview/PreviewView.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"
#include "window/FilterWindow.h"
#include "window/WindowNeighbours.h"

namespace {

bool IsTextField(const QObject* target) {
    // An editable combo box takes the keys for its line edit, whose focus proxy it is; a spin box
    // has the focus itself and hands what is typed to the line edit inside it.
    if (const auto* combo = qobject_cast<const QComboBox*>(target)) {
        return combo->isEditable();
    }
    return qobject_cast<const QLineEdit*>(target) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(target) != nullptr ||
           qobject_cast<const QTextEdit*>(target) != nullptr;
}

bool IsCompareKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Backslash;
}

}  // namespace

bool FilterWindow::TakesKeysOf(QObject* target, const QKeyEvent* event) const {
    auto* widget = qobject_cast<QWidget*>(target);
    // Dialogs, message boxes, menus and pop-ups are windows of their own: their keys are theirs.
    if (widget == nullptr || widget->window() != this || IsTextField(widget)) {
        return false;
    }
    // A key typed by the user belongs to the field that has keyboard focus, also when the field
    // passed it on to its parents unhandled. Keys that the window's own fields hand on (the
    // slider edit box's compare and zoom keys) are sent, not typed, and go by their target.
    const QWidget* focus = QApplication::focusWidget();
    return !event->spontaneous() || focus == nullptr || focus->window() != this ||
           !IsTextField(focus);
}

bool FilterWindow::eventFilter(QObject* target, QEvent* event) {
    // This runs for every event of the process: decide on the type first, cheaply.
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // A typed key comes here first for the top-level QWindow, then again for the widget
            // that receives it: only the second tells where it goes.
            if (!target->isWidgetType()) {
                return false;
            }
            if (event->type() == QEvent::KeyRelease) {
                return HandleKeyRelease(target, static_cast<QKeyEvent*>(event));
            }
            if (HandleKeyPress(target, static_cast<QKeyEvent*>(event))) {
                ++consumedKeyPresses;
                return true;
            }
            return false;
        case QEvent::Wheel:
            if (qobject_cast<QComboBox*>(target) != nullptr ||
                qobject_cast<QCheckBox*>(target) != nullptr ||
                qobject_cast<QToolButton*>(target) != nullptr ||
                qobject_cast<QPushButton*>(target) != nullptr) {
                // Ignored, Qt offers the wheel to the parents: the pane scrolls instead.
                event->ignore();
                return true;
            }
            return false;
        case QEvent::ToolTip:
            return !tooltipsEnabled;
        default:
            return false;
    }
}

bool FilterWindow::HandleKeyPress(QObject* target, QKeyEvent* event) {
    const int key = event->key();
    const bool takes = TakesKeysOf(target, event);
    if (event->isAutoRepeat()) {
        const bool held = IsCompareKey(key) || key == Qt::Key_Comma || key == Qt::Key_Period;
        return held && takes;
    }
    if (compareButton != nullptr) {
        compareButton->setDown(false);
    }
    SetShowOriginal(false);
    ManageinPreviewControlVisibility();
    if (!takes) {
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    if (IsCompareKey(key)) {
        if (SetShowOriginal(true)) {
            UsageCounters()[QStringLiteral("OriginalPressed")] += 1;
        }
        ManageinPreviewControlVisibility();
        PreviewSpace(true);
        return true;
    }
    if (plain && key == Qt::Key_H) {
        setHandDrag();
        return true;
    }
    if (plain && key == Qt::Key_Z) {
        ZoomToggle();
        return true;
    }
    if (plain && key == Qt::Key_A) {
        GeneralFilter* context = Context();
        if (context != nullptr && context->GetFilter()->HasInPreviewTool()) {
            setInPreviewTool();
        }
        return true;
    }
    if (key == Qt::Key_Control || key == Qt::Key_Alt) {
        ForwardModifierKey(target, event);
    }
    const bool valueWidget = qobject_cast<QComboBox*>(target) != nullptr;
    if ((key == Qt::Key_Period || key == Qt::Key_Comma) && !valueWidget) {
        if (SettingsBrowserLink* browser = Neighbours().browser) {
            if (key == Qt::Key_Period) {
                browser->SelectNext();
            } else {
                browser->SelectPrevious();
            }
        }
        return true;
    }
    if (ctrl && key == Qt::Key_A && HasBatchStrip()) {
        StripSelectAll();
        return true;
    }
    if (ctrl && key == Qt::Key_D && HasBatchStrip()) {
        StripSelectCurrentOnly();
        return true;
    }
    if (ctrl && key == Qt::Key_C) {
        if (GeneralFilter* context = Context()) {
            parameterClipboard = context->CurrentParameters();
        }
        return false;
    }
    if (ctrl && key == Qt::Key_V && StripHasFocus()) {
        PasteParameters(parameterClipboard);
        return false;
    }
    if (key == Qt::Key_Enter && (modifiers & Qt::KeypadModifier) != 0) {
        event->ignore();
        return true;
    }
    return false;
}

bool FilterWindow::HandleKeyRelease(QObject* target, QKeyEvent* event) {
    const int key = event->key();
    // A compare the slider edit box passed on ends when its key comes up, in the box itself.
    const bool comparing = IsCompareKey(key) && HandKeyDown();
    if (!comparing && !TakesKeysOf(target, event)) {
        return false;
    }
    if (IsCompareKey(key)) {
        if (event->isAutoRepeat()) {
            return true;
        }
        PreviewSpace(false);
        SetShowOriginal(false);
        ManageinPreviewControlVisibility();
        return true;
    }
    if (key == Qt::Key_Control || key == Qt::Key_Alt) {
        ForwardModifierKey(target, event);
    }
    return false;
}

void FilterWindow::ZoomToggle() {
    if (!fitActive) {
        PreviewZoomFit();
        if (fitAction != nullptr) {
            fitAction->setChecked(true);
        }
        fitActive = true;
        return;
    }
    if (zoomFollowsChoice == 0) {
        PreviewZoomOneToOne();
        if (oneToOneAction != nullptr) {
            oneToOneAction->setChecked(true);
        }
    } else if (quickZoomButton != nullptr && quickZoomButton->defaultAction() != nullptr) {
        QAction* action = quickZoomButton->defaultAction();
        action->setChecked(true);
        const double zoom = action->data().toDouble();
        if (PreviewSetZoomLevel(zoom)) {
            UsageCounters()[QStringLiteral("ZoomLevelChanged")] += 1;
            action->setChecked(true);
            Preferences().SetZoomChoice(zoom);
        }
        zoomFollowsChoice = 1;
    }
    fitActive = false;
}

void FilterWindow::OnEnterKey() {
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->inherits("LineEditWithButton")) {
        return;
    }
    OnOk();
}

void FilterWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (HostKind() == 1 && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void FilterWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (HostKind() == 1 && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void FilterWindow::dropEvent(QDropEvent* event) {
    if (HostKind() == 1 && event->mimeData()->hasUrls()) {
        urlsDropped(event->mimeData()->urls());
    }
}
