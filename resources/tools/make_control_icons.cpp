// Draws the parameter controls' icons into resources/icons: the split-toning ink cartridges with
// their masks, the texture buttons (random, flips, invert), the centre pick button and the grain
// page's on/off switch. The PNGs there are this program's output; run it again after changing the
// drawing:  make_control_icons resources

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>

#include <functional>
#include <utility>
#include "IconOutput.h"

namespace {

// main draws a table of images and saves them under fixed names, once at scale 1 and once at scale
// 2. Drawing and saving share IconScale(): NewCanvas reads it for the pixel size and ScaledPath
// for the file name, so it has to be set before the table is built. Shapes use fixed logical
// coordinates chosen for their canvas, and the caller passes in the colour or state that tells
// variants apart. The first failed write ends the run.
const QColor kLight(0xd8, 0xd8, 0xd8);
const QColor kHover(0xff, 0xb8, 0x40);
const QColor kDisabled(0x60, 0x60, 0x60);

QImage Blank(int w, int h) {
    QImage image = NewCanvas(w, h);
    image.fill(Qt::transparent);
    return image;
}

// The cartridge: a rounded cap with a point at the bottom whose tip marks the position.
QPainterPath CartridgeShape() {
    QPainterPath path;
    path.moveTo(2.5, 2.5);
    path.lineTo(18.5, 2.5);
    path.lineTo(18.5, 12.5);
    path.lineTo(10.5, 20.5);
    path.lineTo(2.5, 12.5);
    path.closeSubpath();
    return path;
}

QImage CartridgeMask() {
    QImage image = Blank(21, 21);
    QPainter painter(&image);
    // Without antialiasing the mask's pixels are either opaque or clear. The pen is as wide as
    // Cartridge's dark outline, so the mask covers the shape together with its border.
    painter.setPen(QPen(Qt::black, 3.0));
    painter.setBrush(Qt::black);
    painter.drawPath(CartridgeShape());
    return image;
}

QImage Cartridge(bool selected) {
    QImage image = Blank(21, 21);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 3.0));
    painter.drawPath(CartridgeShape());
    // The narrower light line goes over the dark one and leaves a dark edge on both sides: (3 - 1)
    // / 2 = 1 unit, or 0.7 when selected. Drawn first, it would be covered.
    painter.setPen(QPen(selected ? kHover : QColor(0xb0, 0xb0, 0xb0), selected ? 1.6 : 1.0));
    painter.drawPath(CartridgeShape());
    // A faint highlight on the cap, so the ink reads as a glossy stop.
    painter.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
    painter.drawLine(QPointF(5.0, 5.0), QPointF(16.0, 5.0));
    return image;
}

// Sets the pen and clears the brush before calling draw; the pen is how the drawing functions
// receive their colour.
QImage Glyph(const std::function<void(QPainter&)>& draw, QColor colour) {
    QImage image = Blank(24, 24);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    return image;
}

void DrawDice(QPainter& p) {
    // Read before the pen is replaced below, since a NoPen pen no longer carries the glyph's
    // colour.
    const QColor colour = p.pen().color();
    p.drawRoundedRect(QRectF(5.5, 5.5, 13.0, 13.0), 3.0, 3.0);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QPointF dot :
         {QPointF(9, 9), QPointF(15, 15), QPointF(12, 12), QPointF(15, 9), QPointF(9, 15)})
        p.drawEllipse(dot, 1.3, 1.3);
}

void DrawFlip(QPainter& p, bool horizontal) {
    const QColor colour = p.pen().color();
    p.save();
    if (!horizontal) {
        // Turns the drawing about the canvas centre; Qt applies the last of these calls to the
        // points first. The axis end (12, 4) lands on (20, 12), so the axis becomes horizontal and
        // the filled triangle the upper one.
        p.translate(12, 12);
        p.rotate(90);
        p.translate(-12, -12);
    }
    p.drawLine(QPointF(12, 4), QPointF(12, 20));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF{{10.0, 7.0}, {10.0, 17.0}, {4.0, 17.0}});
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF{{14.0, 7.0}, {14.0, 17.0}, {20.0, 17.0}});
    p.restore();
}

void DrawInvert(QPainter& p) {
    const QColor colour = p.pen().color();
    p.drawEllipse(QPointF(12, 12), 7.0, 7.0);
    QPainterPath half;
    half.moveTo(12, 5);
    // Starts at the top, where moveTo already is, and sweeps 180 degrees anticlockwise to the
    // bottom; closing the path adds the diameter, so the left half is filled.
    half.arcTo(QRectF(5, 5, 14, 14), 90, 180);
    half.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(half);
}

QImage CentreIcon(QColor colour, bool reset) {
    QImage image = Blank(17, 17);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(8.5, 8.5), 5.5, 5.5);
    // The four ticks cross the ring, whose top lies at y = 8.5 - 5.5 = 3, and stop short of the
    // centre dot in both its sizes.
    painter.drawLine(QPointF(8.5, 0.5), QPointF(8.5, 5.0));
    painter.drawLine(QPointF(8.5, 12.0), QPointF(8.5, 16.5));
    painter.drawLine(QPointF(0.5, 8.5), QPointF(5.0, 8.5));
    painter.drawLine(QPointF(12.0, 8.5), QPointF(16.5, 8.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(8.5, 8.5), reset ? 2.6 : 1.6, reset ? 2.6 : 1.6);
    return image;
}

// The grain page's on/off switch: a pill with its knob right and lit when on, left and dark when
// off; hovering brightens it.
QImage SwitchIcon(bool on, bool hover) {
    QImage image = Blank(30, 16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(1.0, 2.0, 28.0, 12.0);
    const QColor fill = on ? (hover ? kHover : QColor(0xe0, 0x98, 0x28))
                           : (hover ? QColor(0x70, 0x70, 0x70) : QColor(0x48, 0x48, 0x48));
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, 6.0, 6.0);
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.0));
    painter.setBrush(hover ? QColor(0xff, 0xff, 0xff) : kLight);
    // The two positions mirror each other about x = 15. The knob overhangs the 12-unit track by
    // half a unit above and below; with its outline it spans y = 1 to 15 on the 16-unit canvas.
    painter.drawEllipse(QPointF(on ? 22.0 : 8.0, 8.0), 6.5, 6.5);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_control_icons <resources folder>\n");
        return 2;
    }
    const QString icons = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/icons/");
    if (!QDir().mkpath(icons)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(icons));
        return 1;
    }
    // Every image at scale 1, then its "@2x" variant.
    for (const int scale : {1, 2}) {
        IconScale() = scale;
        const auto dice = [](QPainter& p) { DrawDice(p); };
        const auto flipH = [](QPainter& p) { DrawFlip(p, true); };
        const auto flipV = [](QPainter& p) { DrawFlip(p, false); };
        const auto invert = [](QPainter& p) { DrawInvert(p); };
        // Built anew for each scale, so the images are redrawn at the larger pixel size instead of
        // being enlarged. Both ink cartridges get the same mask because selection changes just the
        // light line, which stays within the 3-unit outline.
        const std::pair<QImage, const char*> images[] = {
            {Cartridge(false), "ink.png"},
            {Cartridge(true), "ink_selected.png"},
            {CartridgeMask(), "ink-mask.png"},
            {CartridgeMask(), "ink_selected-mask.png"},
            {Glyph(dice, kLight), "randomize_active.png"},
            {Glyph(dice, kDisabled), "randomize_disabled.png"},
            {Glyph(flipH, kLight), "flipH_active.png"},
            {Glyph(flipH, kDisabled), "flipH_disabled.png"},
            {Glyph(flipV, kLight), "flipV_active.png"},
            {Glyph(flipV, kDisabled), "flipV_disabled.png"},
            {Glyph(invert, kLight), "Invert_active.png"},
            {Glyph(invert, kDisabled), "Invert_disabled.png"},
            {CentreIcon(kLight, false), "vignette_center.png"},
            {CentreIcon(kHover, false), "vignette_hover.png"},
            {CentreIcon(kHover, true), "vignette_reset.png"},
            {SwitchIcon(true, false), "switched-on.png"},
            {SwitchIcon(true, true), "switched-on-hover.png"},
            {SwitchIcon(false, false), "switched-off.png"},
            {SwitchIcon(false, true), "switched-off-hover.png"},
        };
        for (const auto& [image, name] : images) {
            // Save has already printed the reason; images written before the failure stay in the
            // folder.
            if (!Save(image, icons + QLatin1String(name)))
                return 1;
        }
    }
    return 0;
}
