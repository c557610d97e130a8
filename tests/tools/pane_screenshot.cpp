// Renders the product's window on the sample photograph under the dark style sheet into a PNG,
// to look at its parameter pane. Run on an X server (tests/support/with-xvfb.sh):
//   pane_screenshot <out.png> [ja|en] [bw] [grainoff] [pane] [tall] [open=<page>,<page>...]
// "bw" shows the black-and-white controls, "grainoff" switches grain off, "pane" grabs the right
// pane alone, "tall" makes the window 1600 pixels high (on a screen as high:
// EMULSOR_XVFB_SCREEN=1600x1700x24), and the named pages (untranslated names) are opened, every
// other page closed.

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "app/BaseGraphicsApplication.h"
#include "app/StandaloneHostAdapter.h"
#include "controls/ParameterControl.h"
#include "controls/VLRollUpControl.h"
#include "film/EmulsorRenderPipeline.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "preview/PreviewView.h"
#include "resources/EmulsorResources.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "tests/tools/ProductWindowShot.h"
#include "tests/tools/ScreenshotTexts.h"
#include "window/ControlLayoutWidget.h"
#include "window/EmulsorDialog.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: pane_screenshot <out.png> [ja|en] [bw] [grainoff] "
                     "[pane] [tall] [open=<page>,...]\n");
        return 2;
    }
    QTemporaryDir home;
    UseScreenshotFolders(home.path());
    BaseGraphicsApplication app(argc, argv);
    InitEmulsorResources();
    InstallEmulsorPipelines();
    ScreenshotTexts texts;
    DressForScreenshot(app, argc, argv, texts);
    bool blackAndWhite = false;
    bool grainOff = false;
    QStringList open;
    for (int i = 3; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        blackAndWhite = blackAndWhite || arg == QLatin1String("bw");
        grainOff = grainOff || arg == QLatin1String("grainoff");
        if (arg.startsWith(QLatin1String("open="))) {
            open = arg.mid(5).split(QLatin1Char(','));
        }
    }
    QSettings(CompanyName(), ProductNameWithVersion())
        .setValue(QStringLiteral("FilterDialog/AnalyticsEnabled"), false);
    bool paneOnly = false;
    bool tall = false;
    for (int i = 3; i < argc; ++i) {
        paneOnly = paneOnly || QByteArray(argv[i]) == "pane";
        tall = tall || QByteArray(argv[i]) == "tall";
    }

    QTemporaryDir files;
    const QString photo = files.filePath(QStringLiteral("dune_grass.jpg"));
    QFile::copy(QStringLiteral(EMULSOR_SOURCE_DIR "/content/sample/dune_grass.jpg"), photo);
    StandaloneHostAdapter source;
    IGeneralFilter* context = CreateGeneralFilter(&source, 0);
    if (context == nullptr) {
        return 1;
    }
    // "grainoff" switches grain off below.
    SwitchGrainOnForScreenshot();
    int status = 0;
    {
        EmulsorDialog window(nullptr, Qt::Window);
        if (!ShowProductWindow(window, source, {photo}, QRect(0, 0, 1280, tall ? 1600 : 1000))) {
            status = 1;
        }
        if (blackAndWhite) {
            // The user's click on the black-and-white choice.
            window.parameterControls.value(Key::FiMO)
                ->findChildren<QRadioButton*>()
                .value(1)
                ->click();
        }
        if (grainOff) {
            window.findChild<QToolButton*>(QStringLiteral("RollUpOnOffButton"))->click();
        }
        if (!open.isEmpty()) {
            QBoxLayout* pages = window.parameterPane->sectionsLayout;
            for (int i = 0; i < pages->count(); ++i) {
                auto* page = qobject_cast<VLRollUpControl*>(pages->itemAt(i)->widget());
                if (page == nullptr) {
                    continue;
                }
                const bool wanted = open.contains(page->Name());
                if (wanted == page->ContentFrame()->isHidden()) {
                    page->ShowHideChildren();
                }
            }
        }
        window.previewView->ZoomFit();
        QTest::qWait(2500);
        if (!SaveScreenshot(paneOnly ? window.rightPaneWidget->grab() : window.grab(), argv[1])) {
            status = 1;
        }
        EndScreenshotQuietly(window);
    }
    DestroyGeneralFilter(context);
    return status;
}
