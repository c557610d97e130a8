// Renders the editor window with three photographs open under the dark style sheet into a PNG,
// to look at it. Run on an X server (tests/support/with-xvfb.sh):
//   window_screenshot <out.png> [ja]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/BaseGraphicsApplication.h"
#include "app/StandaloneHostAdapter.h"
#include "film/EmulsorRenderPipeline.h"
#include "model/GeneralFilter.h"
#include "preview/PreviewView.h"
#include "resources/EmulsorResources.h"
#include "system/ProductInfo.h"
#include "tests/tools/ScreenshotTexts.h"
#include "window/FilterWindow.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_screenshot <out.png> [ja]\n");
        return 2;
    }
    QTemporaryDir home;
    UseScreenshotFolders(home.path());
    BaseGraphicsApplication app(argc, argv);
    InitEmulsorResources();
    InstallEmulsorPipelines();
    ScreenshotTexts texts;
    const bool japanese = DressForScreenshot(app, argc, argv, texts);
    // Answered once already: no consent question over the picture.
    QSettings(CompanyName(), ProductNameWithVersion())
        .setValue(QStringLiteral("FilterDialog/AnalyticsEnabled"), false);

    QTemporaryDir files;
    const QStringList names =
        japanese ? QStringList{"砂丘の草.jpg", "海辺の朝.jpg", "灯台.jpg"}
                 : QStringList{"dune_grass.jpg", "shore_morning.jpg", "lighthouse.jpg"};
    QStringList paths;
    for (const QString& name : names) {
        QFile::copy(QStringLiteral(EMULSOR_SOURCE_DIR "/content/sample/dune_grass.jpg"),
                    files.filePath(name));
        paths.append(files.filePath(name));
    }
    StandaloneHostAdapter source;
    IGeneralFilter* context = CreateGeneralFilter(&source, 0);
    if (context == nullptr) {
        return 1;
    }
    int status = 0;
    {
        FilterWindow window(nullptr, Qt::Window);
        window.Initialize();
        QCoreApplication::processEvents();
        source.AddFiles(paths);
        window.showNormal();
        window.setGeometry(0, 0, 1280, 820);
        if (!QTest::qWaitForWindowExposed(&window)) {
            status = 1;
        }
        QTest::qWait(300);
        window.previewView->ZoomFit();
        QTest::qWait(2500);
        const QString out = QString::fromLocal8Bit(argv[1]);
        if (!window.grab().save(out)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
            status = 1;
        } else {
            std::printf("%s\n", qPrintable(out));
        }
        window.wasCancelled = 1;
        QSettings(CompanyName(), ProductNameWithVersion())
            .setValue(QStringLiteral("FilterDialog/UnavedWarningEnabled"), false);
    }
    DestroyGeneralFilter(context);
    return status;
}
