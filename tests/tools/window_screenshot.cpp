// Renders the product's editor window on the sample photograph with three unread news items under
// the dark style sheet into a PNG, to look at it: started on its own (host kind 1, the default) or
// by a photo manager (2) with three photographs open, or as an image editor's plug-in (3) with one.
// With split=N the preview shows split mode N (0 to 4) and the split list is open over it.
// Run on an X server (tests/support/with-xvfb.sh):
//   window_screenshot <out.png> [ja|en] [1|2|3] [split=N]

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "app/BaseGraphicsApplication.h"
#include "app/StandaloneHostAdapter.h"
#include "film/EmulsorRenderPipeline.h"
#include "model/GeneralFilter.h"
#include "preview/PreviewView.h"
#include "resources/EmulsorResources.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "tests/tools/ProductWindowShot.h"
#include "tests/tools/ScreenshotTexts.h"
#include "window/EmulsorDialog.h"
#include "window/WindowNeighbours.h"

namespace {

// The standalone image source posing as the host kind asked for.
class ScreenshotSource : public StandaloneHostAdapter {
public:
    using StandaloneHostAdapter::SetHostKind;
};

}  // namespace

int main(int argc, char** argv) {
    const int kind = argc > 3 ? std::atoi(argv[3]) : 1;
    const int split = argc > 4 && QByteArray(argv[4]).startsWith("split=")
                          ? QByteArray(argv[4]).mid(6).toInt()
                          : -1;
    if (argc < 2 || kind < 1 || kind > 3 || split > 4) {
        std::fprintf(stderr, "usage: window_screenshot <out.png> [ja|en] [1|2|3] [split=0..4]\n");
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
    for (const QString& name : kind == 3 ? names.mid(0, 1) : names) {
        QFile::copy(QStringLiteral(EMULSOR_SOURCE_DIR "/content/sample/dune_grass.jpg"),
                    files.filePath(name));
        paths.append(files.filePath(name));
    }
    ScreenshotSource source;
    source.SetHostKind(kind);
    IGeneralFilter* context = CreateGeneralFilter(&source, 0);
    if (context == nullptr) {
        return 1;
    }
    SwitchGrainOnForScreenshot();
    int status = 0;
    {
        EmulsorDialog window(nullptr, Qt::Window);
        if (!ShowProductWindow(window, source, paths, QRect(0, 0, 1280, 820))) {
            status = 1;
        }
        window.previewView->ZoomFit();
        // Three unread news items, so the news button shows its badge.
        Neighbours().newsCount = [] { return 3; };
        window.RSSStateChanged();
        if (split >= 0) {
            window.splitModeBox->setCurrentIndex(split);
        }
        QTest::qWait(2500);
        QPixmap picture = window.grab();
        if (split >= 0) {
            // The open list is a window of its own: the screen shows it over the window.
            window.splitModeBox->showPopup();
            QTest::qWait(500);
            picture = window.screen()->grabWindow(0, window.x(), window.y(), window.width(),
                                                  window.height());
            window.splitModeBox->hidePopup();
        }
        if (!SaveScreenshot(picture, argv[1])) {
            status = 1;
        }
        EndScreenshotQuietly(window);
    }
    DestroyGeneralFilter(context);
    return status;
}
