// Draws the installer's images at build time: the maker's logo (128 x 128) and the completion
// and error marks (200 x 200), PNGs with alpha.
//   make_installer_images <logo.png> <complete.png> <error.png>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

QImage Canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so without this fill whatever the drawing leaves
    // uncovered would show garbage.
    image.fill(Qt::transparent);
    return image;
}

// Three overlapping film frames in warm tones, the lens of the maker's mark.
QImage Logo() {
    QImage image = Canvas(128);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = {QColor(214, 96, 46), QColor(232, 168, 56), QColor(120, 64, 40)};
    for (int i = 0; i < 3; ++i) {
        // Saving and restoring around each frame keeps the turns from adding up and brings the
        // origin back to the corner for the circles below.
        p.save();
        p.translate(64, 64);
        // Turns of -18, 0 and 18 degrees for i = 0, 1, 2. The origin was moved to the centre
        // first, so each frame pivots on its own middle.
        p.rotate(-18 + i * 18);
        p.setPen(Qt::NoPen);
        QColor c = colours[i];
        c.setAlpha(215);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(-40, -30, 80, 60), 8, 8);
        p.restore();
    }
    p.setBrush(QColor(250, 244, 232));
    p.setPen(QPen(QColor(60, 36, 24), 4));
    p.drawEllipse(QPointF(64, 64), 22, 22);
    p.setBrush(QColor(60, 36, 24));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(64, 64), 9, 9);
    return image;
}

QImage Mark(const QColor& colour, bool tick) {
    QImage image = Canvas(200);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre lies up and left of the disc's centre at (100, 100), which puts the
    // light there.
    QRadialGradient shade(QPointF(80, 70), 120);
    shade.setColorAt(0, colour.lighter(135));
    shade.setColorAt(1, colour.darker(120));
    p.setPen(QPen(colour.darker(150), 4));
    p.setBrush(shade);
    p.drawEllipse(QRectF(20, 20, 160, 160));
    QPen pen(Qt::white, 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The brush is still the gradient, and drawPath fills even an open path: without this the tick
    // would become a filled triangle.
    p.setBrush(Qt::NoBrush);
    if (tick) {
        QPainterPath path;
        path.moveTo(62, 104);
        path.lineTo(90, 132);
        path.lineTo(142, 74);
        p.drawPath(path);
    } else {
        p.drawLine(QPointF(70, 70), QPointF(130, 130));
        p.drawLine(QPointF(130, 70), QPointF(70, 130));
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: make_installer_images <logo.png> <complete.png> <error.png>\n");
        return 2;
    }
    // The chain stops at the first image that fails to save, so later ones are not attempted,
    // while those already written stay on disk.
    const bool ok = Logo().save(QString::fromLocal8Bit(argv[1]), "PNG") &&
                    Mark(QColor(46, 150, 72), true).save(QString::fromLocal8Bit(argv[2]), "PNG") &&
                    Mark(QColor(196, 52, 44), false).save(QString::fromLocal8Bit(argv[3]), "PNG");
    if (!ok) {
        std::fprintf(stderr, "make_installer_images: cannot write the images\n");
        return 1;
    }
    return 0;
}
