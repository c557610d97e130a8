// The preset browser's icons (icons/browser/*.png), drawn by make_icons: the favourite stars,
// the busy spinner, the category arrow, the presets pane's tool buttons and the search line's
// search and clear marks. Light strokes on transparent ground for the dark style sheet; "active"
// is the hovered look (amber).

#include "BrowserIcons.h"

#include "IconOutput.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

// DrawBrowserIcons walks a table that pairs a file name with a logical size, a colour and a
// drawing function; Draw hands the function a fresh canvas and painter, and Save writes the
// result. The drawings place their shapes as fractions of the size they are given. Pixel size and
// file name both follow IconScale(), which the caller sets beforehand; make_icons calls in once
// per scale.
const QColor kNormal(0xc8, 0xc8, 0xc8);
const QColor kActive(0xff, 0xc6, 0x5a);

using Drawing = std::function<void(QPainter&, double size, const QColor& colour)>;

// The drawing gets the logical size: at scale 2 a 20-unit icon has 40 x 40 pixels, yet the
// canvas's device pixel ratio lets it still be drawn in units from 0 to 20.
QImage Draw(int size, const QColor& colour, const Drawing& drawing) {
    QImage image = NewCanvas(size, size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawing(painter, size, colour);
    return image;
}

QPolygonF Star(double size) {
    QPolygonF star;
    // The centre sits a little low because the two bottom points reach less far than the top one.
    // At size 16 it is (8, 8.64), and the star runs from y = 1.12 to about 14.72, which gives
    // nearly even margins.
    const QPointF centre(size / 2.0, size / 2.0 + size * 0.04);
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0 ? 0.47 : 0.2) * size;
        // Even steps are the outer points, odd ones the notches. With y growing downwards, -90
        // degrees is straight up, and ten steps of 36 degrees close the circle.
        const double angle = qDegreesToRadians(-90.0 + i * 36.0);
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return star;
}

void FilledStar(QPainter& p, double s, const QColor& fill) {
    p.setPen(QPen(QColor(0x20, 0x16, 0x04), std::max(1.0, s * 0.06), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPolygon(Star(s));
}

void OutlineStar(QPainter& p, double s, const QColor& line) {
    p.setBrush(QColor(0, 0, 0, 110));
    p.setPen(QPen(line, std::max(1.2, s * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(Star(s));
}

// `share` is the line width as a part of the size, with a floor of 1.5 units: 0.12 gives 2.4 at
// size 20 and 1.68 at size 14.
QPen Stroke(const QColor& colour, double s, double share = 0.11) {
    return QPen(colour, std::max(1.5, s * share), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Minus(QPainter& p, double s, const QColor& c) {
    p.setPen(Stroke(c, s, 0.12));
    p.drawLine(QPointF(s * 0.25, s / 2), QPointF(s * 0.75, s / 2));
}

void Plus(QPainter& p, double s, const QColor& c) {
    Minus(p, s, c);
    // Relies on the pen Minus has left set, so both bars match in width and colour.
    p.drawLine(QPointF(s / 2, s * 0.25), QPointF(s / 2, s * 0.75));
}

// A circular arrow: back to the defaults.
void Reset(QPainter& p, double s, const QColor& c) {
    p.setPen(Stroke(c, s, 0.1));
    p.setBrush(Qt::NoBrush);
    const QRectF circle(s * 0.22, s * 0.22, s * 0.56, s * 0.56);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // runs from 100 to 390 degrees, which leaves a 70-degree gap at the upper right; the head sits
    // at the 100-degree end and points clockwise into it.
    p.drawArc(circle, 100 * 16, 290 * 16);
    QPolygonF head;
    head << QPointF(s * 0.36, s * 0.1) << QPointF(s * 0.56, s * 0.22)
         << QPointF(s * 0.38, s * 0.36);
    p.setBrush(c);
    p.setPen(QPen(c, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolygon(head);
}

// Two chevrons pointing up onto a bar.
void CollapseAll(QPainter& p, double s, const QColor& c) {
    p.setPen(Stroke(c, s, 0.1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(s * 0.22, s * 0.2), QPointF(s * 0.78, s * 0.2));
    for (double y : {0.45, 0.7}) {
        QPolygonF chevron;
        chevron << QPointF(s * 0.28, s * (y + 0.12)) << QPointF(s * 0.5, s * (y - 0.08))
                << QPointF(s * 0.72, s * (y + 0.12));
        p.drawPolyline(chevron);
    }
}

void Columns(QPainter& p, double s, const QColor& c, int count) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double margin = s * 0.18;
    const double gap = s * 0.08;
    // What remains after margins and gaps is shared out, so count must be at least 1. At size 20
    // two columns are 5.6 wide and three are 3.2.
    const double width = (s - 2 * margin - (count - 1) * gap) / count;
    for (int i = 0; i < count; ++i) {
        for (int row = 0; row < 2; ++row) {
            const double x = margin + i * (width + gap);
            const double y = margin + row * (s - 2 * margin + gap) / 2.0;
            p.drawRoundedRect(QRectF(x, y, width, (s - 2 * margin - gap) / 2.0), s * 0.04,
                              s * 0.04);
        }
    }
}

void Search(QPainter& p, double s, const QColor& c) {
    p.setPen(Stroke(c, s, 0.12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.14, s * 0.14, s * 0.5, s * 0.5));
    p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.86, s * 0.86));
}

void Clear(QPainter& p, double s, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    // The passed colour goes to the disc; the cross is a fixed dark grey and has to come second,
    // or the disc would cover it.
    p.setPen(Stroke(QColor(0x2a, 0x2a, 0x2a), s, 0.12));
    p.drawLine(QPointF(s * 0.35, s * 0.35), QPointF(s * 0.65, s * 0.65));
    p.drawLine(QPointF(s * 0.65, s * 0.35), QPointF(s * 0.35, s * 0.65));
}

// Twelve spokes fading round the circle.
void Spinner(QPainter& p, double s, const QColor& /*colour*/) {
    const QPointF centre(s / 2, s / 2);
    for (int i = 0; i < 12; ++i) {
        const double angle = qDegreesToRadians(i * 30.0);
        const QPointF direction(std::cos(angle), std::sin(angle));
        // Opacity climbs from 40 to 238, within the limit of 255. Angles grow clockwise on screen,
        // so the brightest spoke ends up next to the faintest. The table's colour has no effect
        // here.
        QColor spoke(255, 255, 255, 40 + i * 18);
        p.setPen(QPen(spoke, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + direction * (s * 0.22), centre + direction * (s * 0.44));
    }
}

}  // namespace

bool DrawBrowserIcons(const QString& resourcesFolder) {
    const QString folder = resourcesFolder + QStringLiteral("/icons/browser");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return false;
    }
    struct Icon {
        const char* name;
        int size;
        QColor colour;
        Drawing drawing;
    };
    const auto columns = [](int count) {
        // count is captured by value because the drawing runs after `columns` has returned.
        return [count](QPainter& p, double s, const QColor& c) { Columns(p, s, c, count); };
    };
    const Icon icons[] = {
        {"favorite", 16, QColor(0xff, 0xc2, 0x3a), FilledStar},
        {"favorite-hover", 16, QColor(0xff, 0xe0, 0x8a), FilledStar},
        {"notfavorite", 16, QColor(0xe0, 0xe0, 0xe0), OutlineStar},
        {"notfavorite-hover", 16, kActive, OutlineStar},
        {"spinning", 32, kNormal, Spinner},
        {"minus_normal", 20, kNormal, Minus},
        {"minus_active", 20, kActive, Minus},
        {"plus_normal", 20, kNormal, Plus},
        {"plus_active", 20, kActive, Plus},
        {"filterreset_normal", 20, kNormal, Reset},
        {"filterreset_active", 20, kActive, Reset},
        {"collapse-all-normal", 20, kNormal, CollapseAll},
        {"collapse-all-active", 20, kActive, CollapseAll},
        {"two_columns_normal", 20, kNormal, columns(2)},
        {"two_columns_active", 20, kActive, columns(2)},
        {"three_columns_normal", 20, kNormal, columns(3)},
        {"three_columns_active", 20, kActive, columns(3)},
        {"search", 14, QColor(0xa0, 0xa0, 0xa0), Search},
        {"clear", 14, QColor(0xa0, 0xa0, 0xa0), Clear},
    };
    bool ok = true;
    for (const Icon& icon : icons) {
        // Save stands left of && so that it still runs once ok is false: a failed icon makes the
        // result false, but the ones after it are still attempted.
        ok = Save(Draw(icon.size, icon.colour, icon.drawing),
                  folder + QLatin1Char('/') + QLatin1String(icon.name) + QStringLiteral(".png")) &&
             ok;
    }
    return ok;
}
