/*
 * Draws and handles the two mouse-driven halves of the colour chooser: a strip for one dominant
 * component and a field for the two others. Both keep the same split of a colour into a dominant
 * value and an ordered pair, and NonDominantPair, SplitColor and ModelColor must agree on that
 * order. The units differ for hue: the strip counts 0..255, the field uses degrees. Each half
 * caches its gradient as a pixmap, which has to be dropped whenever a value it depends on changes.
 * User input leaves by signals, and colours from outside come in through setCurrentColor.
 */
#include "controls/VLColorPicker.h"

#include <qdrawutil.h>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesPerStripStep = 1.411764705882353;  // 360 / 255

// A hue of 360 (the top of the strip, the right edge of the field) is 0 again; the toolkit
// refuses hues above 359. -1 (no hue, a grey) passes.
QColor FromHsv(int h, int s, int v) {
    return QColor::fromHsv(h >= 360 ? h % 360 : h, std::clamp(s, 0, 255), std::clamp(v, 0, 255));
}

// The colour of a model from its three components in the picker's order.
QColor ModelColor(int dominant, int d, int f, int s) {
    // Inverse of SplitColor: f and s are the first and second of the pair, whose ids ascend. With
    // green dominant the pair is red and blue, so d=10, f=20, s=30 gives QColor(20, 10, 30).
    switch (dominant) {
        case kComponentHue:
            return FromHsv(d, f, s);
        case kComponentSaturation:
            return FromHsv(f, d, s);
        case kComponentValue:
            return FromHsv(f, s, d);
        case kComponentRed:
            return QColor(d, f, s);
        case kComponentGreen:
            return QColor(f, d, s);
        case kComponentBlue:
            return QColor(f, s, d);
        default:
            return QColor();
    }
}

// A colour's components in the pickers' order for a dominant component: the dominant value
// (the hue in degrees, -1 for a grey), then the first and second non-dominant values. False for
// components without a pair.
bool SplitColor(int dominant, const QColor& color, int& d, float& first, float& second) {
    int firstId = 0;
    int secondId = 0;
    // The outputs stay untouched on failure, so callers that pass their own members keep their old
    // state.
    if (!NonDominantPair(dominant, firstId, secondId)) {
        return false;
    }
    const QColor c = color.toRgb();
    // Indexed by component id.
    const int parts[6] = {c.hsvHue(), c.hsvSaturation(), c.value(), c.red(), c.green(), c.blue()};
    d = parts[dominant];
    first = static_cast<float>(parts[firstId]);
    second = static_cast<float>(parts[secondId]);
    return true;
}

// The ids of a dominant component's pair; the values stay. Components without a pair keep theirs.
void SetPairIds(int dominant, VLColorComponentValue& first, VLColorComponentValue& second) {
    int firstId = 0;
    int secondId = 0;
    if (NonDominantPair(dominant, firstId, secondId)) {
        first.component = firstId;
        second.component = secondId;
    }
}

}  // namespace

int StripHueToDegrees(int value) {
    // Rounds to the nearest degree: 128 gives 180.7 and so 181, and 255 gives 360, which FromHsv
    // folds back to 0.
    return static_cast<int>(std::floor(value * kDegreesPerStripStep + 0.5));
}

int StripHueOf(const QColor& color) {
    // Qt reports -1 for a grey, which has no hue; the max below puts it at 0. Cyan has hue 0.5, so
    // 127.5 + 0.5 gives 128.
    const double hue = color.hsvHueF();
    const double scaled = std::floor(std::max(0.0, hue) * 255.0 + 0.5);
    return std::clamp(static_cast<int>(scaled), 0, 255);
}

bool NonDominantPair(int dominant, int& first, int& second) {
    // Indexed by dominant id: hue, saturation and value pair among 0..2, red, green and blue among
    // 3..5.
    static constexpr int kPairs[6][2] = {{1, 2}, {0, 2}, {0, 1}, {4, 5}, {3, 5}, {3, 4}};
    if (dominant < 0 || dominant > 5) {
        return false;
    }
    first = kPairs[dominant][0];
    second = kPairs[dominant][1];
    return true;
}

// Strip ------------------------------------------------------------------------------------------

VLColorLuminancePicker::VLColorLuminancePicker(QWidget* parent) : QWidget(parent) {}

QColor VLColorLuminancePicker::ColorWithValue(int value) const {
    const int f = static_cast<int>(m_first.value);
    const int s = static_cast<int>(m_second.value);
    const int d = m_dominant == kComponentHue ? StripHueToDegrees(value) : value;
    return ModelColor(m_dominant, d, f, s);
}

QColor VLColorLuminancePicker::StateColor() const {
    return ColorWithValue(m_dominantValue);
}

int VLColorLuminancePicker::ValueOfRow(int y) const {
    const int span = std::max(1, height() - 13);
    // 1530 is 255 * 6, so row 6 is the top of the scale with 255, and 0 is reached at row height -
    // 7. At height 273 the span is 260, and row 136 gives 255 - 33150 / 260 = 255 - 127 = 128. The
    // clamp covers rows beyond either end.
    return std::clamp(255 - (255 * y - 1530) / span, 0, 255);
}

void VLColorLuminancePicker::DropImage() {
    m_image.reset();
}

void VLColorLuminancePicker::setDominantColorComponent(int component) {
    m_dominant = component;
    // The component and its ids must be in place before the signal: the colour that comes back
    // through setCurrentColor is split by them.
    SetPairIds(component, m_first, m_second);
    emit needCurrentColor();
    DropImage();
    repaint();
}

void VLColorLuminancePicker::setDominantValue(int value) {
    if (value == m_dominantValue) {
        return;
    }
    m_dominantValue = std::clamp(value, 0, 255);
    DropImage();
    repaint();
}

void VLColorLuminancePicker::setNonDominantComponentValues(VLColorComponentValue first,
                                                           VLColorComponentValue second) {
    m_first = first;
    m_second = second;
    DropImage();
    repaint();
    // This is how a choice in the field becomes a full colour: the pair has just arrived and the
    // dominant value is already held here.
    emit newColor(StateColor());
}

void VLColorLuminancePicker::setCurrentColor(const QColor& color) {
    int dominant = 0;
    if (SplitColor(m_dominant, color, dominant, m_first.value, m_second.value)) {
        // The strip holds the hue on its own 0..255 scale.
        m_dominantValue = m_dominant == kComponentHue ? StripHueOf(color.toRgb()) : dominant;
    }
    DropImage();
    repaint();
}

void VLColorLuminancePicker::MouseAt(int y) {
    const int span = std::max(1, height() - 13);
    // Same scale as ValueOfRow, but the lower end is left open here and clamped on assignment, so
    // dragging below the strip stores 0.
    const int value = std::min(255, 255 - (255 * y - 1530) / span);
    if (value != m_dominantValue) {
        m_dominantValue = std::clamp(value, 0, 255);
        DropImage();
        repaint();
    }
    // Goes out before newColor, so the field already has the new dominant value when the full
    // colour is passed on. Hue is converted because the field works in degrees.
    emit newDominantValue(m_dominant == kComponentHue ? StripHueToDegrees(m_dominantValue)
                                                      : m_dominantValue);
    emit newColor(StateColor());
}

void VLColorLuminancePicker::mousePressEvent(QMouseEvent* event) {
    MouseAt(static_cast<int>(event->position().y()));
}

void VLColorLuminancePicker::mouseMoveEvent(QMouseEvent* event) {
    MouseAt(static_cast<int>(event->position().y()));
}

void VLColorLuminancePicker::paintEvent(QPaintEvent* /*event*/) {
    const int w = width();
    const int h = height();
    const int imageWidth = std::max(1, w - 11);
    const int imageHeight = std::max(1, h - 10);
    // The gradient is rebuilt only after DropImage or a size change; other paints reuse the
    // pixmap.
    if (!m_image || m_image->width() != imageWidth || m_image->height() != imageHeight) {
        QImage image(imageWidth, imageHeight, QImage::Format_RGB32);
        for (int y = 0; y < imageHeight; ++y) {
            // The pixmap is drawn from widget row 6, so image row y shows the value a click on
            // widget row y + 6 would select.
            const int value = ValueOfRow(y + 6);
            QColor color;
            if (m_dominant == kComponentHue) {
                // The hue strip uses full saturation and value, so all hues stay distinguishable
                // even when the current colour is dark or pale.
                color = FromHsv(StripHueToDegrees(value), 255, 255);
            } else if (m_dominant >= 1 && m_dominant <= 5) {
                color = ColorWithValue(value);
            } else {
                color = Qt::black;
            }
            const QRgb rgb = color.rgb();
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::fill(line, line + imageWidth, rgb);
        }
        m_image = QPixmap::fromImage(image);
    }
    QPainter painter(this);
    painter.drawPixmap(1, 6, *m_image);
    // Drawn after the pixmap and without a fill brush, so the frame lies over the gradient's edge
    // and leaves its inside visible.
    qDrawShadePanel(&painter, QRect(QPoint(0, 4), QPoint(w - 10, h - 5)), palette(), true, 1,
                    nullptr);
    // Reverses the row scale to place the triangle's tip, which points left at row d + 6. At
    // height 273, value 128 gives 127 * 260 / 255 = 129, so the tip sits at row 135.
    const int d = (255 - m_dominantValue) * (h - 13) / 255;
    QPainterPath marker;
    marker.setFillRule(Qt::OddEvenFill);
    marker.moveTo(w - 9, d + 6);
    marker.lineTo(w - 2, d + 13);
    marker.lineTo(w - 2, d - 1);
    marker.closeSubpath();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::white);
    painter.drawPath(marker);
}

// Field ------------------------------------------------------------------------------------------

VLColorPicker::VLColorPicker(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

QSize VLColorPicker::sizeHint() const {
    return {260 + 2 * frameWidth(), 260 + 2 * frameWidth()};
}

// Tells whether the horizontal axis runs to 360 instead of 255. With hue itself dominant, the
// first of the pair is saturation, so the answer is false.
bool VLColorPicker::FirstIsHue() const {
    return m_dominant == kComponentSaturation || m_dominant == kComponentValue;
}

void VLColorPicker::DropImage() {
    m_image.reset();
}

void VLColorPicker::setDominantColorComponent(int component) {
    m_dominant = component;
    SetPairIds(component, m_first, m_second);
    // The cached image is not dropped here; that happens in setCurrentColor, when the requested
    // colour arrives.
    emit needCurrentColor();
}

void VLColorPicker::setDominantValue(int value) {
    m_dominantValue = value;
    DropImage();
    repaint();
}

void VLColorPicker::setCurrentColor(const QColor& color) {
    // A grey with hue dominant leaves -1 in m_dominantValue. FromHsv lets it through, and Qt then
    // ignores the saturation, so the field shows only greys.
    SplitColor(m_dominant, color, m_dominantValue, m_first.value, m_second.value);
    DropImage();
    repaint();
}

QImage VLColorPicker::BuildImage(int w, int h) const {
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
    // The spans are one less than the size, so the last column and row reach the ends of the
    // scales. The lower bound of 1 avoids dividing by zero.
    const int xSpan = std::max(1, w - 1);
    const int ySpan = std::max(1, h - 1);
    const int firstScale = FirstIsHue() ? 360 : 255;
    const bool known = m_dominant >= 0 && m_dominant <= 5;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int sy = 255 - 255 * y / ySpan;
        for (int x = 0; x < image.width(); ++x) {
            if (!known) {
                line[x] = qRgb(0, 0, 0);
                continue;
            }
            // At width 260 with hue on this axis, x = 130 gives 46800 / 259 = 180, and x = 259
            // gives 360, the same red as x = 0.
            const int fx = x * firstScale / xSpan;
            line[x] = ModelColor(m_dominant, m_dominantValue, fx, sy).rgb();
        }
    }
    return image;
}

void VLColorPicker::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const QRect contents = contentsRect();
    const int w = contents.width();
    const int h = contents.height();
    if (!m_image || m_image->size() != QSize(w, h)) {
        m_image = QPixmap::fromImage(BuildImage(w, h));
    }
    QPainter painter(this);
    painter.drawPixmap(contents.topLeft(), *m_image);
    int xo = 0;
    int yo = 0;
    if (m_dominant >= 0 && m_dominant <= 5) {
        const float scale = FirstIsHue() ? 360.0f : 255.0f;
        // Maps the pair back to a pixel. A grey's hue of -1 gives a small negative fraction at the
        // usual width, which the cast truncates to 0, the left edge.
        xo = static_cast<int>(static_cast<float>(w - 1) * m_first.value / scale);
        yo = static_cast<int>((255.0f - m_second.value) * static_cast<float>(h - 1) / 255.0f);
    }
    const QPoint centre = contents.topLeft() + QPoint(xo, yo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A black ring with a white one just inside it keeps the marker visible on both light and dark
    // colours.
    painter.setPen(Qt::black);
    painter.drawEllipse(QRect(centre - QPoint(7, 7), QSize(14, 14)));
    painter.setPen(Qt::white);
    painter.drawEllipse(QRect(centre - QPoint(6, 6), QSize(12, 12)));
}

void VLColorPicker::mousePressEvent(QMouseEvent* event) {
    const QRect contents = contentsRect();
    const int w = contents.width();
    const int h = contents.height();
    // Mouse positions are relative to the widget, so the frame's offset is removed; the clamps
    // then hold a drag that leaves the field at its nearest edge.
    const QPoint at = event->position().toPoint() - contents.topLeft();
    const int x = std::clamp(at.x(), 0, std::max(0, w - 1));
    const int y = std::clamp(at.y(), 0, std::max(0, h - 1));
    int fx = 0;
    if (m_dominant >= 0 && m_dominant <= 5) {
        fx = x * (FirstIsHue() ? 360 : 255) / std::max(1, w - 1);
    }
    const int sy = 255 - 255 * y / std::max(1, h - 1);
    if (static_cast<float>(fx) != m_first.value || static_cast<float>(sy) != m_second.value) {
        m_first.value = static_cast<float>(fx);
        m_second.value = static_cast<float>(sy);
        // The cached image stays, as it depends on the dominant value and not on the pair; only
        // the marker moves.
        repaint();
    }
    // Sent even when the pair is unchanged, so each click makes the strip emit a full colour
    // again.
    emit newNonDominantValues(m_first, m_second);
}

void VLColorPicker::mouseMoveEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void VLColorPicker::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    DropImage();
    repaint();
}
