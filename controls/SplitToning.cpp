/*
 * Keeps its own copy of both inks' colour, strength and position and renders the ramp from it.
 * Pushed values enter through SetValueWithKey, which also hands them to the sub-controls. User
 * edits enter through resendValueChanged for the sub-controls and through eventFilter for the
 * cartridges, and these are emitted. Each path updates the copy before RebuildImages renders it
 * and gives the bar a new image.
 */
#include "controls/SplitToning.h"

#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ColorPickButton.h"
#include "controls/ControlText.h"
#include "controls/DynamicColorControl.h"
#include "controls/SliderControl.h"
#include "film/effects/SplitToning.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/VLColor.h"

SplitToning::SplitToning()
    : keys{Key::BW1s, Key::BW1c, Key::BW1p, Key::BW2s, Key::BW2c, Key::BW2p},
      ink1Color(QStringLiteral("RGB: 0 0 0")),
      ink2Color(QStringLiteral("RGB: 0 0 0")) {
    bar = new SplitToningBar(this);
    // The bar draws its ramp from y 30 down to 11 above its height, so heights of 55 to 60 leave
    // the ramp 15 to 20 rows, with the cartridges in the space above.
    bar->setMinimumHeight(55);
    bar->setMaximumHeight(60);
    bar->setToolTip(
        tr("The color tone of the image in relation to the image brightness.\nClick a color stop "
           "to change the color and amount at that position;\nmove the position to put the color "
           "tone in the shadows (left) or highlights (right)."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);

    const QString cartridgeTip =
        tr("Click on one of the two ink cartridges to change color and strength. Click and drag "
           "to change position.");
    // As children of the bar the cartridges are placed in its coordinates and painted over it.
    // Their mouse events are handled here, through the event filter.
    handle1 = new Handles(bar);
    handle2 = new Handles(bar);
    for (Handles* handle : {handle1, handle2}) {
        handle->setToolTip(cartridgeTip);
        handle->installEventFilter(this);
    }

    const int labelWidth = FontTextWidth({tr("Color 1"), tr("Color 2"), tr("Strength")});
    strength1 = new IntSliderControl(Key::BW1s, tr("Strength"),
                                     tr("Amount of the first color to use"), labelWidth);
    color1 =
        new DynamicColorControl(Key::BW1c, tr("Color 1"), tr("The first color tone"), labelWidth);
    strength2 = new IntSliderControl(Key::BW2s, tr("Strength"),
                                     tr("Amount of the second color to use"), labelWidth);
    color2 =
        new DynamicColorControl(Key::BW2c, tr("Color 2"), tr("The second color tone"), labelWidth);
    LineUpRows({color1, strength1, color2, strength2});
    // The starting state matches SelectInk(1): the second ink's controls stay hidden until its
    // cartridge is pressed.
    color2->hide();
    strength2->hide();
    handle2->SetSelected(false);
    handle1->SetSelected(true);

    for (ParameterControl* control :
         std::initializer_list<ParameterControl*>{strength1, strength2, color1, color2}) {
        connect(control, &ParameterControl::ValueChanged, this, &SplitToning::resendValueChanged);
    }
    connect(strength1, &IntSliderControl::AddUndoStep, this, &SplitToning::SendUndoStep);
    connect(strength2, &IntSliderControl::AddUndoStep, this, &SplitToning::SendUndoStep);
    connect(color1, &DynamicColorControl::AddUndoStep, this, &SplitToning::SendUndoStep);
    connect(color2, &DynamicColorControl::AddUndoStep, this, &SplitToning::SendUndoStep);

    layout->addWidget(color1);
    layout->addWidget(strength1);
    layout->addWidget(color2);
    layout->addWidget(strength2);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Defined here because the conversion to QWidget needs the full slider class, which the header
// only forward-declares. Any ink other than 1 gives the second.
QWidget* SplitToning::StrengthControl(int ink) const {
    return ink == 1 ? static_cast<QWidget*>(strength1) : strength2;
}

QWidget* SplitToning::ColorControl(int ink) const {
    return ink == 1 ? static_cast<QWidget*>(color1) : color2;
}

void SplitToning::RebuildImages() {
    const int n = SplitToningBar::RampWidth(bar->width());
    if (n < 2) {
        // Too narrow for a ramp from black to white: show none.
        pixels.reset();
        rampWidth = 0;
        bar->SetImage(QImage());
        return;
    }
    if (n != rampWidth || !pixels) {
        // One row of three bytes per pixel: a ramp 300 wide takes 900 bytes. A new width gets a
        // new buffer instead of a resize, because the bar's current image still points into the
        // old one. At an unchanged width the buffer is overwritten in place.
        pixels = std::make_shared<QByteArray>(qsizetype(n) * 3, '\0');
        rampWidth = n;
    }
    GeneralFilter* context = GeneralFilter::Instance();
    // Without a filter instance the mode counts as 0. Any mode but Code::m7cf gives the
    // black-and-white form.
    const int mode = context ? context->CurrentParameters().value(Key::FiMO).toInt() : 0;
    const SplitToningForm form =
        mode == Code::m7cf ? SplitToningForm::kColor : SplitToningForm::kBlackAndWhite;
    RenderSplitToningRamp(form, ink1Position, ink2Position, ink1Strength, ink2Strength, ink1Color,
                          ink2Color, n, reinterpret_cast<unsigned char*>(pixels->data()));
    // The image shares the buffer; the bar's copy keeps it alive until the next rebuild.
    const std::shared_ptr<QByteArray> keep = pixels;
    // The line length is passed because QImage otherwise expects rows padded to four bytes: 101
    // pixels take 303 bytes here, not 304. The bar stretches the single row to the ramp's height.
    QImage image(
        reinterpret_cast<const uchar*>(keep->constData()), n, 1, n * 3, QImage::Format_RGB888,
        [](void* info) { delete static_cast<std::shared_ptr<QByteArray>*>(info); },
        new std::shared_ptr<QByteArray>(keep));
    bar->SetImage(image);
}

void SplitToning::PlaceCartridges() {
    const int w = bar->width();
    for (const auto& [handle, position] :
         {std::pair{handle1, ink1Position}, std::pair{handle2, ink2Position}}) {
        // Centres the cartridge on its position and rests its lower edge on the ramp's top at y
        // 30. One 20 wide and 26 high goes to 10 left of the position, at y 4.
        handle->move(SplitToningBar::PositionX(position, w) - handle->width() / 2,
                     30 - handle->height());
    }
}

void SplitToning::showEvent(QShowEvent* event) {
    ParameterControl::showEvent(event);
    // The layout has given the bar its width by now; positions pushed earlier were placed with
    // whatever width it had then.
    PlaceCartridges();
}

void SplitToning::SelectInk(int ink) {
    color1->setVisible(ink == 1);
    strength1->setVisible(ink == 1);
    color2->setVisible(ink == 2);
    strength2->setVisible(ink == 2);
    handle1->SetSelected(ink == 1);
    handle2->SetSelected(ink == 2);
}

bool SplitToning::eventFilter(QObject* watched, QEvent* event) {
    const int ink = watched == handle1 ? 1 : watched == handle2 ? 2 : 0;
    if (ink == 0)
        return ParameterControl::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Qt sends further moves to the pressed widget until the release, so a drag goes on
            // when the pointer leaves the cartridge.
            SelectInk(ink);
            (ink == 1 ? dragging1 : dragging2) = true;
            return true;
        case QEvent::MouseButtonRelease:
            dragging1 = dragging2 = false;
            emit AddUndoStep();
            return true;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int w = bar->width();
            if (dragging1) {
                // The event's position is relative to the cartridge, which itself moves during the
                // drag, so it is converted to the bar. With the cartridge at x 100 and the pointer
                // 5 inside it, the bar sees 105.
                const QPoint at = handle1->mapTo(bar, mouse->position().toPoint());
                ink1Position = SplitToningBar::PositionAt(at.x(), w);
                // The position is stored before the timer starts, because emitInk1Pos reads the
                // member when it fires. Cartridge and ramp follow at once. With this as context,
                // the timer does nothing if the control is gone by then.
                QTimer::singleShot(1, this, &SplitToning::emitInk1Pos);
                PlaceCartridges();
                RebuildImages();
            } else if (dragging2) {
                const QPoint at = handle2->mapTo(bar, mouse->position().toPoint());
                ink2Position = SplitToningBar::PositionAt(at.x(), w);
                QTimer::singleShot(1, this, &SplitToning::emitInk2Pos);
                PlaceCartridges();
                RebuildImages();
            }
            return true;
        }
        default:
            return false;
    }
}

void SplitToning::emitInk1Pos() {
    emit ValueChanged(Key::BW1p, ink1Position);
    update();
}

void SplitToning::emitInk2Pos() {
    emit ValueChanged(Key::BW2p, ink2Position);
    update();
}

// The ramp render takes the text as it stands; only the cartridge's tint needs it parsed.
void SplitToning::SetInkColor(int ink, const QString& text) {
    (ink == 1 ? ink1Color : ink2Color) = text;
    VLColor color;
    color.FromString(text);
    Cartridge(ink)->SetColor(color.ToQColor<QColor>());
}

void SplitToning::SetValueWithKey(int key, const QVariant& value) {
    if (!keys.contains(key))
        return;
    for (QWidget* part : std::initializer_list<QWidget*>{strength1, strength2, color1, color2}) {
        // Called by name because QWidget has no SetValueWithKey. Each part gets the key along with
        // the value, and the direct connection finishes the call before the ramp is rendered.
        QMetaObject::invokeMethod(part, "SetValueWithKey", Qt::DirectConnection, Q_ARG(int, key),
                                  Q_ARG(QVariant, value));
    }
    switch (key) {
        // Positions are handled here and not in ApplyInkValue because they have no sub-control and
        // must move a cartridge.
        case Key::BW1p:
            ink1Position = value.toInt();
            PlaceCartridges();
            break;
        case Key::BW2p:
            ink2Position = value.toInt();
            PlaceCartridges();
            break;
        default:
            ApplyInkValue(key, value);
            break;
    }
    RebuildImages();
}

void SplitToning::ApplyInkValue(int key, const QVariant& value) {
    switch (key) {
        case Key::BW1c:
            SetInkColor(1, value.toString());
            break;
        case Key::BW2c:
            SetInkColor(2, value.toString());
            break;
        case Key::BW1s:
            ink1Strength = value.toInt();
            break;
        case Key::BW2s:
            ink2Strength = value.toInt();
            break;
        default:
            break;
    }
}

// The value is not pushed back to the part that sent it; only the copy used for the ramp is
// updated, after listeners have been told.
void SplitToning::resendValueChanged(int key, QVariant value) {
    emit ValueChanged(key, value);
    ApplyInkValue(key, value);
    RebuildImages();
}

void SplitToning::SendUndoStep() {
    emit AddUndoStep();
}
