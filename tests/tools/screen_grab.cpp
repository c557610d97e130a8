// Saves a picture of the whole X screen, to look at windows that are not ours to grab from
// inside (the plug-ins' Xlib boxes): tests/support/with-xvfb.sh runs the program that shows the
// window, then screen_grab <out.png> [x y width height].

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: screen_grab <out.png> [x y width height]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (argc == 6) {
        shot = shot.copy(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                         std::atoi(argv[5]));
    }
    return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
