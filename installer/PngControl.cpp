/*
 * Shows a PNG resource in a widget whose paint and resize events are passed on to the control
 * object. The control creates the widget in its constructor and deletes it in its destructor; a
 * call of WindowProc without an event stands for creation. Paint loads the picture when there is
 * none yet and draws it over the background colour.
 */
#include "installer/PngControl.h"

#include <QPainter>
#include <QResizeEvent>
#include <vector>

#include "setup/SetupHelpers.h"

namespace installer {

namespace {

// The control's widget: every event goes through the control's own procedure.
class PngControlWindow : public QWidget {
public:
    PngControlWindow(CustomControl& control, QWidget* parent) : QWidget(parent), control_(control) {
        setFocusPolicy(Qt::NoFocus);
        // Qt doesn't clear the background of such a widget, so Paint has to fill the whole
        // rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    bool event(QEvent* event) override {
        // Painting is left to the control alone; a resize goes to QWidget first and is then
        // reported to the control.
        if (event->type() == QEvent::Paint) {
            control_.WindowProc(this, event);
            return true;
        }
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Resize) {
            control_.WindowProc(this, event);
        }
        return handled;
    }

private:
    CustomControl& control_;
};

}  // namespace

PngControl::PngControl(const char* type, const char* name, QWidget* parent, QColor background)
    : name_(QString::fromLatin1(name)), type_(QString::fromLatin1(type)), background_(background) {
    auto* window = new PngControlWindow(*this, parent);
    window->setObjectName(ControlName(kPngControlId));
    widget_ = window;
    window->show();
    WindowProc(window, nullptr);
}

PngControl::~PngControl() {
    // The widget refers back to this control and must not outlive it. If its parent has already
    // deleted it, the QPointer is null and the delete does nothing.
    delete widget_.data();
}

int PngControl::WindowProc(QWidget* window, QEvent* event) {
    if (event == nullptr) {
        // Creation: the control and its parent are known from here on.
        SetWindow(window, window->parentWidget());
        return OnCreateControl() ? 0 : -1;
    }
    if (event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        OnSize(window, 0, size.width(), size.height());
        return 0;
    }
    return DefaultMessage(window, event);
}

int PngControl::DefaultMessage(QWidget* window, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        Paint(window);
    }
    return 0;
}

void PngControl::Paint(QWidget* window) {
    if (image_.isNull()) {
        std::vector<unsigned char> bytes;
        if (setup::CreateResourceStream(name_.toStdString(), type_.toStdString(), bytes) == 0) {
            image_.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
        }
    }
    QPainter painter(window);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(window->rect(), background_);
    if (!image_.isNull()) {
        // Drawn unscaled from the top left corner; a picture larger than the widget is cut off.
        painter.drawImage(QPoint(0, 0), image_);
    }
}

PngControl* CreatePngControl(const char* type, const char* name, QWidget* parent,
                             QColor background) {
    return new PngControl(type, name, parent, background);
}

}  // namespace installer
