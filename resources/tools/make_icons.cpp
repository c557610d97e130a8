// Draws the application icons (icons/app_<size>.png: an amber aperture in a
// dark lens ring), the style sheet's arrows (styles/arrow_*.png), the side
// panes' arrows, the zoom cursors, the eyedroppers (icons/eyedropper_*.png,
// cursors/), the colour menu's icon, the about box's logos (product_logo.png,
// company_logo.png), the upload dialog's header (Flickr-header.png) and the
// preset browser's icons (icons/browser/*.png, BrowserIcons.cpp). The PNGs in resources/ are this
// program's output; run it again after changing the drawing:  QT_QPA_PLATFORM=offscreen make_icons
// resources

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>
#include <QtMath>
#include <cstdio>

#include "BrowserIcons.h"
#include "IconOutput.h"

namespace {

QPointF OnCircle(QPointF centre, double radius, double degrees) {
    const double angle = qDegreesToRadians(degrees);
    return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

// Where the ray from `from` through `through` leaves the circle.
QPointF LeaveCircle(QPointF centre, double radius, QPointF from, QPointF through) {
    const QPointF d = through - from;
    const QPointF f = from - centre;
    const double a = QPointF::dotProduct(d, d);
    const double b = 2.0 * QPointF::dotProduct(f, d);
    const double c = QPointF::dotProduct(f, f) - radius * radius;
    const double t = (-b + std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a);
    return from + t * d;
}

QImage TransparentImage(int width, int height) {
    QImage image = NewCanvas(width, height);
    image.fill(Qt::transparent);
    return image;
}

QImage DrawIcon(int size) {
    QImage image = NewCanvas(size, size);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const double s = size;
    const QPointF centre(s / 2.0, s / 2.0);
    const double outer = s * 0.48;
    const double blades = s * (size <= 16 ? 0.36 : 0.38);
    const double opening = s * (size <= 16 ? 0.15 : 0.16);
    const double line = std::max(1.0, s * 0.022);

    // Lens ring: dark grey with a light rim at the top.
    QRadialGradient ring(centre - QPointF(0, s * 0.18), outer * 1.3);
    ring.setColorAt(0.0, QColor(0x4a, 0x4a, 0x4a));
    ring.setColorAt(1.0, QColor(0x1a, 0x1a, 0x1a));
    painter.setPen(QPen(QColor(0x0c, 0x0c, 0x0c), std::max(1.0, s * 0.012)));
    painter.setBrush(ring);
    painter.drawEllipse(centre, outer, outer);
    if (size > 24) {
        painter.setPen(QPen(QColor(255, 255, 255, 40), s * 0.01));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, outer - s * 0.03, outer - s * 0.03);
    }

    // Blades: amber, lit from the top left.
    QRadialGradient amber(centre - QPointF(s * 0.12, s * 0.14), blades * 1.6);
    amber.setColorAt(0.0, QColor(0xff, 0xc6, 0x5a));
    amber.setColorAt(0.55, QColor(0xe8, 0x96, 0x1e));
    amber.setColorAt(1.0, QColor(0x9c, 0x58, 0x08));
    painter.setPen(QPen(QColor(0x12, 0x12, 0x12), line));
    painter.setBrush(amber);
    painter.drawEllipse(centre, blades, blades);

    // Six blade edges: each side of the hexagonal opening runs on to the rim.
    const int count = 6;
    QPolygonF hexagon;
    for (int i = 0; i < count; ++i) {
        hexagon << OnCircle(centre, opening, -90.0 + 15.0 + i * 360.0 / count);
    }
    QPainterPath clip;
    clip.addEllipse(centre, blades - line / 2.0, blades - line / 2.0);
    painter.save();
    painter.setClipPath(clip);
    painter.setPen(QPen(QColor(0x12, 0x12, 0x12), line, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < count; ++i) {
        const QPointF from = hexagon[i];
        const QPointF to = hexagon[(i + 1) % count];
        painter.drawLine(QLineF(from, LeaveCircle(centre, blades, from, to)));
    }
    painter.restore();

    // The opening: near black with a faint reflection.
    painter.setPen(QPen(QColor(0x12, 0x12, 0x12), line));
    QRadialGradient hole(centre - QPointF(opening * 0.35, opening * 0.35), opening * 1.4);
    hole.setColorAt(0.0, QColor(0x3c, 0x34, 0x2c));
    hole.setColorAt(1.0, QColor(0x0a, 0x0a, 0x0a));
    painter.setBrush(hole);
    painter.drawPolygon(hexagon);
    painter.end();
    return image;
}

// A small filled triangle pointing up or down, for spin boxes and combo boxes.
QImage DrawArrow(bool up, QColor colour) {
    QImage image = NewCanvas(9, 9);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QPolygonF down{QPointF(0.5, 2.5), QPointF(8.5, 2.5), QPointF(4.5, 7.0)};
    const QPolygonF upward{QPointF(0.5, 6.5), QPointF(8.5, 6.5), QPointF(4.5, 2.0)};
    painter.drawPolygon(up ? upward : down);
    painter.end();
    return image;
}

// The side panes' bar arrow (12 x 12): a chevron pointing left, right, down or up; grey when
// passive, amber under the pointer.
QImage DrawPaneArrow(char direction, bool hover) {
    QImage image = NewCanvas(12, 12);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(hover ? QColor(0xf0, 0xa8, 0x30) : QColor(0x9a, 0x9a, 0x9a), 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.translate(6.0, 6.0);
    const int turns = direction == 'R' ? 0 : direction == 'D' ? 1 : direction == 'L' ? 2 : 3;
    painter.rotate(90.0 * turns);
    painter.drawPolyline(QPolygonF{QPointF(-2.0, -4.0), QPointF(2.0, 0.0), QPointF(-2.0, 4.0)});
    painter.end();
    return image;
}

// The preview's zoom cursors (16 x 16, hot spot at the lens centre 6, 5): a magnifying glass with
// a plus or a minus, white with a dark outline so it shows on any picture.
QImage DrawZoomCursor(bool in) {
    QImage image = NewCanvas(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(6.0, 5.5);
    for (const bool outline : {true, false}) {
        const QColor colour = outline ? QColor(20, 20, 20) : QColor(250, 250, 250);
        const double widen = outline ? 1.6 : 0.0;
        QPen pen(colour, 1.4 + widen);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 4.3, 4.3);
        QPen handle(colour, 2.4 + widen);
        handle.setCapStyle(Qt::RoundCap);
        painter.setPen(handle);
        painter.drawLine(QPointF(9.4, 9.0), QPointF(13.8, 13.4));
        QPen sign(colour, 1.2 + widen * 0.6);
        painter.setPen(sign);
        painter.drawLine(QPointF(4.0, 5.5), QPointF(8.0, 5.5));
        if (in) {
            painter.drawLine(QPointF(6.0, 3.5), QPointF(6.0, 7.5));
        }
    }
    painter.end();
    return image;
}

// The product logo of the about box: the aperture and the product's name on
// a transparent ground, light text for the dark style sheet.
QImage DrawProductLogo() {
    QImage image = TransparentImage(440, 120);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(16, 12, 96, 96), DrawIcon(128));
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(58);
    name.setWeight(QFont::Light);
    painter.setFont(name);
    painter.setPen(QColor(0xe6, 0xe6, 0xe6));
    const QRectF textArea(132, 0, 300, 120);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Emulsor"));
    const double nameWidth = painter.fontMetrics().horizontalAdvance(QStringLiteral("Emulsor "));
    name.setWeight(QFont::Bold);
    painter.setFont(name);
    painter.setPen(QColor(0xe8, 0x96, 0x1e));
    painter.drawText(textArea.adjusted(nameWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("5"));
    painter.end();
    return image;
}

// The upload dialog's header: the product's aperture beside a stack of prints with an arrow
// rising from it, on a dark band that fades out at both ends. No text, so it suits every
// language.
QImage DrawUploadHeader() {
    QImage image = TransparentImage(420, 84);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QLinearGradient band(0, 0, 420, 0);
    band.setColorAt(0.0, QColor(0x2a, 0x2a, 0x2a, 0));
    band.setColorAt(0.2, QColor(0x2a, 0x2a, 0x2a, 230));
    band.setColorAt(0.8, QColor(0x2a, 0x2a, 0x2a, 230));
    band.setColorAt(1.0, QColor(0x2a, 0x2a, 0x2a, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    painter.drawRoundedRect(QRectF(0, 4, 420, 76), 12, 12);
    painter.drawImage(QRectF(118, 12, 60, 60), DrawIcon(128));
    // Three prints, fanned.
    const QColor frame(0xe6, 0xe6, 0xe6);
    const QColor sky(0x4a, 0x6f, 0x8c);
    const QColor land(0x8a, 0x6a, 0x3a);
    for (int i = 0; i < 3; ++i) {
        painter.save();
        painter.translate(262, 46);
        painter.rotate(-14 + 12 * i);
        const QRectF print(-24, -18, 48, 36);
        painter.setPen(QPen(QColor(0x1a, 0x1a, 0x1a), 1));
        painter.setBrush(frame);
        painter.drawRoundedRect(print, 2, 2);
        const QRectF picture = print.adjusted(4, 4, -4, -4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(sky);
        painter.drawRect(picture);
        painter.setBrush(land);
        painter.drawPolygon(QPolygonF{
            picture.bottomLeft(), QPointF(picture.left() + 12, picture.center().y()),
            QPointF(picture.left() + 22, picture.bottom() - 8),
            QPointF(picture.left() + 30, picture.center().y() - 2), picture.bottomRight()});
        painter.restore();
    }
    // The arrow that lifts them.
    const QColor amber(0xe8, 0x96, 0x1e);
    painter.setPen(QPen(amber, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(312, 62), QPointF(312, 26));
    painter.drawPolyline(QPolygonF{QPointF(300, 36), QPointF(312, 22), QPointF(324, 36)});
    painter.end();
    return image;
}

// The maker's mark: a "V" cut from a dark rounded square.
QImage DrawCompanyLogo() {
    QImage image = TransparentImage(64, 64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x6a, 0x6a, 0x6a), 1.5));
    painter.setBrush(QColor(0x2c, 0x2c, 0x2c));
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    painter.setPen(QPen(QColor(0xe8, 0x96, 0x1e), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF{QPointF(18, 19), QPointF(32, 46), QPointF(46, 19)});
    painter.end();
    return image;
}

// A 16-pixel eyedropper lying from its tip at the bottom-left pixel (the cursor's hot spot) up
// to its bulb at the top right; the tube holds `ink`.
QImage DrawEyedropper(QColor ink) {
    QImage image = NewCanvas(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline =
        ink.lightness() > 140 ? QColor(0x20, 0x20, 0x20) : QColor(0xe8, 0xe8, 0xe8);
    // Tube: a rotated rounded bar from near the tip to under the bulb.
    painter.save();
    painter.translate(0.5, 15.5);
    painter.rotate(-45.0);
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(1.0, -2.0, 12.0, 4.0), 1.5, 1.5);
    // Collar and bulb.
    painter.setBrush(outline);
    painter.drawRect(QRectF(12.0, -3.2, 2.0, 6.4));
    painter.setBrush(QColor(0xc9, 0x84, 0x19));
    painter.setPen(QPen(QColor(0x40, 0x28, 0x08), 1.0));
    painter.drawRoundedRect(QRectF(14.0, -2.6, 6.0, 5.2), 2.4, 2.4);
    painter.restore();
    // The tip itself, so the hot spot is a visible pixel.
    painter.setPen(Qt::NoPen);
    painter.setBrush(outline);
    painter.drawRect(QRectF(0.0, 14.0, 2.0, 2.0));
    painter.end();
    return image;
}

// The colour menu's button: three swatches and a small drop arrow.
QImage DrawColorMenu() {
    QImage image = NewCanvas(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0x14, 0x14, 0x14), 1.0));
    const QColor swatches[] = {QColor(0xd0, 0x4a, 0x3a), QColor(0x4c, 0xa0, 0x5a),
                               QColor(0x3c, 0x6c, 0xc8)};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(swatches[i]);
        painter.drawRect(QRect(1 + i * 5, 2, 4, 7));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc8, 0xc8, 0xc8));
    painter.drawPolygon(QPolygonF{QPointF(4.0, 11.0), QPointF(12.0, 11.0), QPointF(8.0, 15.0)});
    painter.end();
    return image;
}

// The notification banner's kinds, 32 x 32: 0 tip (a blue disc with "i"), 1 warning (an amber
// triangle with "!"), 2 critical (a red disc with "!").
QImage DrawNoticeIcon(int kind) {
    QImage image = NewCanvas(32, 32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor fills[] = {QColor(0x3c, 0x7c, 0xd0), QColor(0xe8, 0xa8, 0x30),
                            QColor(0xd0, 0x3c, 0x34)};
    painter.setBrush(fills[kind]);
    if (kind == 1) {
        painter.drawPolygon(QPolygonF{QPointF(16.0, 2.5), QPointF(30.5, 28.5), QPointF(1.5, 28.5)});
    } else {
        painter.drawEllipse(QRectF(2.0, 2.0, 28.0, 28.0));
    }
    painter.setBrush(kind == 1 ? QColor(0x20, 0x1a, 0x10) : QColor(0xff, 0xff, 0xff));
    const double top = kind == 1 ? 10.5 : 8.0;
    if (kind == 0) {
        painter.drawEllipse(QRectF(14.25, 7.5, 3.5, 3.5));
        painter.drawRoundedRect(QRectF(14.5, 12.5, 3.0, 12.0), 1.0, 1.0);
    } else {
        painter.drawRoundedRect(QRectF(14.5, top, 3.0, 10.5), 1.0, 1.0);
        painter.drawEllipse(QRectF(14.25, top + 12.5, 3.5, 3.5));
    }
    painter.end();
    return image;
}

// The section preset group's manage button: a small stack of preset cards with a bookmark.
QImage DrawManagePreset() {
    QImage image = NewCanvas(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8c, 0x8c, 0x8c), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(4.5, 1.5, 10.0, 10.0), 1.5, 1.5);
    painter.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 1.0));
    painter.setBrush(QColor(0x3a, 0x3a, 0x3a));
    painter.drawRoundedRect(QRectF(1.5, 4.5, 10.0, 10.0), 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x9a, 0x2c));
    painter.drawPolygon(QPolygonF{QPointF(7.0, 4.5), QPointF(10.5, 4.5), QPointF(10.5, 10.5),
                                  QPointF(8.75, 9.0), QPointF(7.0, 10.5)});
    painter.end();
    return image;
}

// The disclosure button's triangle, pointing right (closed) or down (open).
QImage DrawDisclosure(bool opened) {
    QImage image = NewCanvas(12, 12);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc8, 0xc8, 0xc8));
    if (opened) {
        painter.drawPolygon(QPolygonF{QPointF(2.0, 4.0), QPointF(10.0, 4.0), QPointF(6.0, 9.0)});
    } else {
        painter.drawPolygon(QPolygonF{QPointF(4.0, 2.0), QPointF(9.0, 6.0), QPointF(4.0, 10.0)});
    }
    painter.end();
    return image;
}

int DrawEverything(const QString& root) {
    for (const int size : {128, 48, 24, 16}) {
        if (!Save(DrawIcon(size), QStringLiteral("%1/icons/app_%2.png").arg(root).arg(size))) {
            return 1;
        }
    }
    const QColor normal(0xc8, 0xc8, 0xc8);
    const QColor disabled(0x5a, 0x5a, 0x5a);
    const bool arrows =
        Save(DrawArrow(true, normal), root + QStringLiteral("/styles/arrow_up.png")) &&
        Save(DrawArrow(false, normal), root + QStringLiteral("/styles/arrow_down.png")) &&
        Save(DrawArrow(true, disabled), root + QStringLiteral("/styles/arrow_up_disabled.png")) &&
        Save(DrawArrow(false, disabled), root + QStringLiteral("/styles/arrow_down_disabled.png"));
    if (!arrows || !QDir().mkpath(root + QStringLiteral("/cursors"))) {
        return 1;
    }
    for (const char direction : {'L', 'R', 'U', 'D'}) {
        for (const bool hover : {false, true}) {
            const QString path = QStringLiteral("%1/icons/%2-Arrow-Side-%3.png")
                                     .arg(root)
                                     .arg(QChar(direction))
                                     .arg(hover ? "Hover" : "Passive");
            if (!Save(DrawPaneArrow(direction, hover), path)) {
                return 1;
            }
        }
    }
    const bool cursors =
        Save(DrawZoomCursor(true),
             root + QStringLiteral("/cursors/magnifying_glass_zoom_in_16_cursor.png")) &&
        Save(DrawZoomCursor(false),
             root + QStringLiteral("/cursors/magnifying_glass_zoom_out_16_cursor.png"));
    const bool logos = Save(DrawProductLogo(), root + QStringLiteral("/product_logo.png")) &&
                       Save(DrawUploadHeader(), root + QStringLiteral("/Flickr-header.png")) &&
                       Save(DrawCompanyLogo(), root + QStringLiteral("/company_logo.png"));
    const bool pickers =
        Save(DrawEyedropper(QColor(0xc8, 0xc8, 0xc8)),
             root + QStringLiteral("/icons/eyedropper_16_normal.png")) &&
        Save(DrawEyedropper(QColor(0x10, 0x10, 0x10)),
             root + QStringLiteral("/icons/eyedropper_black_16_normal.png")) &&
        Save(DrawEyedropper(QColor(0x80, 0x80, 0x80)),
             root + QStringLiteral("/icons/eyedropper_gray_16_normal.png")) &&
        Save(DrawEyedropper(QColor(0xff, 0xff, 0xff)),
             root + QStringLiteral("/icons/eyedropper_white_16_normal.png")) &&
        Save(DrawEyedropper(QColor(0x10, 0x10, 0x10)),
             root + QStringLiteral("/cursors/eyedropper_black_16_normal.png")) &&
        Save(DrawColorMenu(), root + QStringLiteral("/icons/color_picker_menu_16_normal.png"));
    const bool notices =
        Save(DrawNoticeIcon(0), root + QStringLiteral("/icons/notify_tip_32.png")) &&
        Save(DrawNoticeIcon(1), root + QStringLiteral("/icons/notify_warning_32.png")) &&
        Save(DrawNoticeIcon(2), root + QStringLiteral("/icons/notify_critical_32.png"));
    const bool presets =
        Save(DrawManagePreset(), root + QStringLiteral("/icons/manage_preset.png")) &&
        Save(DrawDisclosure(false), root + QStringLiteral("/icons/disclosure_closed.png")) &&
        Save(DrawDisclosure(true), root + QStringLiteral("/icons/disclosure_opened.png"));
    return cursors && logos && pickers && notices && presets && DrawBrowserIcons(root) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Text needs the platform's fonts.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <resources folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(root + QStringLiteral("/icons")) ||
        !QDir().mkpath(root + QStringLiteral("/styles"))) {
        std::fprintf(stderr, "cannot create the folders below %s\n", argv[1]);
        return 1;
    }
    // Every image at scale 1, then its "@2x" variant.
    for (const int scale : {1, 2}) {
        IconScale() = scale;
        if (DrawEverything(root) != 0) {
            return 1;
        }
    }
    return 0;
}
