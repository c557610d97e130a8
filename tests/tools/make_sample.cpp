// make_sample: writes a photograph-like test image and a factory setting with
// the project's own writers, for the sample run (scripts/run-sample.sh).
//
//   make_sample image <path.jpg|path.tif> <width> <height> [8|16] [noise 0..1]
//   make_sample setting <data folder> <category> <name>
//
// Exit status 0 on success, 1 with a message on standard error otherwise.

#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "tools/SampleFiles.h"

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "make_sample: %s\n", message.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 4 && args.at(0) == QLatin1String("image")) {
        const int width = args.at(2).toInt();
        const int height = args.at(3).toInt();
        const int bits = args.size() >= 5 ? args.at(4).toInt() : 8;
        const double noise = args.size() >= 6 ? args.at(5).toDouble() : 0.0;
        if (width <= 0 || height <= 0 || (bits != 8 && bits != 16)) {
            return Fail(QStringLiteral("bad size or depth"));
        }
        QString error;
        if (!WriteSampleImage(args.at(1), *MakeSampleScene(width, height, bits / 8, noise),
                              MakeTestProfile(), 300.0, &error)) {
            return Fail(error);
        }
        return 0;
    }
    if (args.size() == 4 && args.at(0) == QLatin1String("setting")) {
        const QString path = WriteFactorySetting(args.at(1), args.at(2), args.at(3), 25);
        if (path.isEmpty()) {
            return Fail(QStringLiteral("cannot write the setting"));
        }
        std::printf("%s\n", path.toLocal8Bit().constData());
        return 0;
    }
    return Fail(
        QStringLiteral("usage: make_sample image <path> <width> <height> [8|16] | "
                       "make_sample setting <data folder> <category> <name>"));
}
