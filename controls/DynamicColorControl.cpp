/*
 * Edits one colour parameter through a hue slider and a colour bar with a dialog. The bar's colour
 * is the state both share. A slider move runs hueChanged, which rebuilds the bar's colour; a
 * dialog colour is stored by the bar first and then runs colorInDialogChanged, which moves the
 * slider. Both ways end in ValueChanged with the text from ColorText. Code that sets the slider
 * itself blocks its signals, or hueChanged would report a second value.
 */
#include "controls/DynamicColorControl.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ScreenMetrics.h"
#include "controls/ColorWell.h"
#include "model/VLColor.h"

namespace {

bool g_colorDialogOpen = false;

// Reads 8-bit channels, so the text holds no finer steps than 0..255 and no alpha.
QString ColorText(const QColor& color) {
    const QColor rgb = color.toRgb();
    return VLColor::FromRgb8(rgb.red(), rgb.green(), rgb.blue()).ToString();
}

}  // namespace

bool ColorDialogOpen() {
    return g_colorDialogOpen;
}

void SetColorDialogOpen(bool open) {
    g_colorDialogOpen = open;
}

// The track is an image of one row with one column per hue, matching the slider's range 0..359.
HueSlider::HueSlider(QWidget* parent)
    : CustomSlider(Qt::Horizontal, parent), m_track(360, 1, QImage::Format_RGB32) {
    setRange(0, 359);
    RedrawTrack();
}

// Stores the two numbers only; the track shows them after RedrawTrack() and a repaint.
void HueSlider::SetSaturationAndValue(int saturation, int value) {
    m_saturation = saturation;
    m_value = value;
}

void HueSlider::RedrawTrack() {
    for (int x = 0; x < 360; ++x) {
        m_track.setPixel(x, 0, QColor::fromHsv(x, m_saturation, m_value).rgb());
    }
}

// Stretches the track over a band in the widget and lets the base class draw the slider on top.
// The inner block ends the painter first, because Qt allows one active painter per widget.
void HueSlider::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        const int h = height();
        const int top = static_cast<int>(0.2 * h);
        // Both products are cut to whole pixels: a height of 24 gives top 4 and band height 24 -
        // 14 - 4 = 6.
        const int bandHeight = h - static_cast<int>(0.6 * h) - top;
        painter.drawImage(QRect(0, top, width(), bandHeight), m_track);
    }
    CustomSlider::paintEvent(event);
}

ColorBar::ColorBar(QWidget* parent) : QWidget(parent) {
    setFixedSize(32, 24);
}

// Receives each colour tried in the open dialog; accepted is false, so the value is reported
// without an undo step.
void ColorBar::currentColorChanged(const QColor& color) {
    m_color = color;
    repaint();
    emit colorChanged(m_color, false);
}

void ColorBar::paintEvent(QPaintEvent* /*event*/) {
    PaintColorWell(*this, QColor(Qt::lightGray), m_color);
}

void ColorBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
    }
}

void ColorBar::mouseReleaseEvent(QMouseEvent* event) {
    // exec() below runs its own event loop, so mouse events can still arrive; m_dialogOpen keeps a
    // second dialog from opening.
    if (event->button() == Qt::LeftButton && m_pressed && !m_dialogOpen) {
        m_pressed = false;
        const QColor saved = m_color;
        m_dialogOpen = true;
        SetColorDialogOpen(true);
        QColorDialog dialog(m_color);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        // Connected after the constructor has set the start colour, so setting it reports nothing.
        connect(&dialog, &QColorDialog::currentColorChanged, this, &ColorBar::currentColorChanged);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // Cleared before the final colorChanged, so whoever handles that colour already finds
        // ColorDialogOpen() false.
        m_dialogOpen = false;
        SetColorDialogOpen(false);
        // m_color has followed the dialog's live colours, so Cancel needs the copy taken before it
        // opened.
        m_color = accepted ? dialog.currentColor() : saved;
        emit colorChanged(m_color, accepted);
        repaint();
    }
    m_pressed = false;
}

DynamicColorControl::DynamicColorControl(int key, const QString& label, const QString& toolTip,
                                         int labelWidth)
    : m_key(key), m_label(new QLabel(label)), m_colorBar(new ColorBar), m_hueSlider(new HueSlider) {
    setToolTip(toolTip);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);  // as a slider row's, whose spaces are the ones added below
    m_row = row;
    if (labelWidth > 0) {
        // As a slider row's label, so that both line up in one column: the text right-aligned
        // before a margin, a longer text keeping its own width.
        const int margin = ScreenDpiScale(6);
        const int text = m_label->fontMetrics().horizontalAdvance(label);
        m_label->setFixedWidth(std::max(labelWidth, text) + margin);
        m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_label->setContentsMargins(0, 0, margin, 0);
        m_labelInColumn = true;
        row->addWidget(m_label);
        row->addSpacing(4);
    } else {
        layout->addWidget(m_label);
    }
    row->addWidget(m_hueSlider);
    row->addSpacing(4);
    // Starts at zero width and is widened by SetValueColumnWidth; the row owns it once it is
    // added.
    m_valueSpace = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addItem(m_valueSpace);
    row->addWidget(m_colorBar);
    layout->addLayout(row);
    connect(m_hueSlider, &QSlider::valueChanged, this, &DynamicColorControl::hueChanged);
    connect(m_hueSlider, &CustomSlider::AddUndoStep, this, &DynamicColorControl::SendUndoStep);
    connect(m_colorBar, &ColorBar::colorChanged, this, &DynamicColorControl::colorInDialogChanged);
}

// setFixedWidth sets the minimum as well, so minimumWidth() gives the column width before any
// layout has run.
int DynamicColorControl::LabelColumnWidth() const {
    return m_labelInColumn ? m_label->minimumWidth() : 0;
}

void DynamicColorControl::SetLabelColumnWidth(int width) {
    if (m_labelInColumn) {
        m_label->setFixedWidth(width);
    }
}

int DynamicColorControl::ValueColumnWidth() const {
    return m_valueSpace->sizeHint().width() + m_colorBar->width();
}

// The spacer takes what the bar leaves: with the 32-pixel bar a column of 50 gives 18, and one of
// 20 gives 0.
void DynamicColorControl::SetValueColumnWidth(int width) {
    m_valueSpace->changeSize(std::max(0, width - m_colorBar->width()), 0, QSizePolicy::Fixed,
                             QSizePolicy::Minimum);
    // A spacer's changed size has no effect until its layout is invalidated.
    m_row->invalidate();
}

void DynamicColorControl::SetValueWithKey(int key, const QVariant& value) {
    if (key != m_key) {
        return;
    }
    VLColor color;
    color.FromString(value.toString());
    const QColor shown = color.ToQColor();
    m_colorBar->SetColor(shown);
    m_colorBar->repaint();
    const QSignalBlocker blocker(m_hueSlider);
    // Qt gives a grey the hue -1, which the slider's range holds at 0.
    m_hueSlider->setValue(shown.hsvHue());
    m_hueSlider->SetSaturationAndValue(shown.hsvSaturation(), shown.value());
    m_hueSlider->RedrawTrack();
    m_hueSlider->repaint();
}

// Takes saturation and value from the bar's colour, so the track needs no redraw: pure red moved
// to hue 120 becomes pure green.
void DynamicColorControl::hueChanged(int hue) {
    const QColor current = m_colorBar->Color();
    const QColor changed = QColor::fromHsv(hue, current.hsvSaturation(), current.value()).toRgb();
    m_colorBar->SetColor(changed);
    m_colorBar->repaint();
    emit ValueChanged(m_key, QVariant(ColorText(changed)));
}

// The bar already holds this colour, so only the slider and its track follow. Cancel also arrives
// here, with the start colour and accepted false, and so puts the old value back.
void DynamicColorControl::colorInDialogChanged(const QColor& color, bool accepted) {
    {
        const QSignalBlocker blocker(m_hueSlider);
        m_hueSlider->setValue(color.hsvHue());
        m_hueSlider->SetSaturationAndValue(color.hsvSaturation(), color.value());
        m_hueSlider->RedrawTrack();
        m_hueSlider->repaint();
    }
    emit ValueChanged(m_key, QVariant(ColorText(color)));
    if (accepted) {
        emit AddUndoStep();
    }
}

void DynamicColorControl::SendUndoStep() {
    emit AddUndoStep();
}
