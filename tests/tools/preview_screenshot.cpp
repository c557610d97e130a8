// Renders the preview subsystem under the dark style sheet into PNGs, to look at them: the sample
// photograph in a vertical split view with the navigator and the strip of open images, and the
// save-to-folder dialog showing its overwrite warning. Run on an X server (tests/support/
// with-xvfb.sh):  preview_screenshot <out folder> [ja]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>

#include "film/EmulsorRenderPipeline.h"
#include "model/GeneralFilter.h"
#include "model/SettingFile.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/PaneAutoHide.h"
#include "preview/Preview.h"
#include "preview/PreviewView.h"
#include "preview/SaveDialog.h"
#include "preview/ThumbnailWidget.h"
#include "resources/EmulsorResources.h"
#include "tests/render/test_preview_source.h"
#include "tests/tools/ScreenshotTexts.h"

namespace {

// QWidget::grab() renders the widget with its children itself, so nothing lying over the window on
// the screen gets into the picture. The format follows the extension of the path. A failure comes
// back as false instead of ending the program, so main can still try the other picture.
bool Save(QWidget& widget, const QString& path) {
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

// One image source and one filter context serve both pictures. Each picture is made in a block of
// its own, so its widgets are gone before the next begins and before the context is destroyed. A
// failed wait or save is remembered in ok while the run goes on; the exit status is then 1, and 2
// stands for a missing argument.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_screenshot <out folder> [ja]\n");
        return 2;
    }
    // Both redirections come before the application and the filter are set up: QSettings::setPath
    // does not affect QSettings objects that already exist. User-scope settings in the native
    // format then land in a temporary folder that goes away with the run.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QApplication app(argc, argv);
    InitEmulsorResources();
    InstallEmulsorPipelines();
    ScreenshotTexts texts;
    const bool japanese = DressForScreenshot(app, argc, argv, texts);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString suffix = japanese ? QStringLiteral("_ja") : QString();

    MemoryImageSource source(SamplePhotograph(1680, 1050));
    // The ids the source starts with are dropped, so that FileIds() below lists the files added
    // here. The later code relies on ids[i], names[i] and crops[i] meaning the same image.
    source.RemoveFiles(source.FileIds());
    QTemporaryDir files;
    const QStringList names = japanese ? QStringList{"砂丘の草.jpg", "海辺の朝.jpg", "灯台.tif",
                                                     "夕暮れ.tif", "波打ち際.jpg"}
                                       : QStringList{"dune_grass.jpg", "shore_morning.jpg",
                                                     "lighthouse.tif", "dusk.tif", "waterline.jpg"};
    for (const QString& name : names) {
        // This leaves an empty file on disk: the temporary QFile closes at the end of the
        // statement. The thumbnails are drawn from SamplePhotograph, so no pixels are needed in
        // it.
        QFile(files.filePath(name)).open(QIODevice::WriteOnly);
        source.AddFiles({files.filePath(name)});
    }
    source.LoadFile(source.FileIds().first(), false);
    IGeneralFilter* context = CreateGeneralFilter(&source, 0);
    if (context == nullptr) {
        return 1;
    }
    // Defaults go in first and the preset is applied over them. If the preset file cannot be read,
    // the picture is made with the defaults and the exit status is not affected.
    GeneralFilter::Instance()->GetFilter()->FillDefaultParameters(
        GeneralFilter::Instance()->CurrentParameters());
    ParameterSet preset;
    if (ReadSettingFile(
            QStringLiteral(EMULSOR_BINARY_DIR
                           "/share/Velmora/Emulsor 5/Emulsor/Cinema__Blockbuster Grade.f1s"),
            preset)) {
        GeneralFilter::Instance()->ApplyHostParameters(preset);
    }

    bool ok = true;
    {
        QWidget window;
        window.setObjectName(QStringLiteral("FilterWindow"));
        window.resize(1280, 820);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        auto* top = new QHBoxLayout;
        top->setSpacing(0);
        outer->addLayout(top, 1);

        Preview scene(nullptr, &source);
        auto* view = new PreviewView(&source, &scene);
        view->setObjectName(QStringLiteral("PreviewView"));
        top->addWidget(view, 1);

        auto* side = new QWidget;
        side->setObjectName(QStringLiteral("rightSidePane"));
        auto* sideBox = new QVBoxLayout(side);
        auto* navigator = new ThumbnailWidget(&source, 240);
        sideBox->addWidget(navigator);
        sideBox->addStretch(1);
        side->setMinimumWidth(262);
        auto* right = new PaneAutoHide(&window, 2, side, QStringLiteral("rightPane"), false);
        top->addWidget(right);

        auto* strip = new MultipleThumbnailsWidget(nullptr, 75, 0.0f, 1, false, 0, false);
        strip->setMinimumHeight(60);
        strip->setMaximumHeight(400);
        // One crop for each name, in the same order; a further name needs a further crop, or
        // crops[i] runs past the end. The rectangles stay within the 1680 by 1050 photograph: the
        // fourth ends exactly at its corner, 700 + 980 = 1680 and 350 + 700 = 1050.
        const QList<QRect> crops = {QRect(), QRect(300, 0, 1000, 700), QRect(0, 300, 900, 700),
                                    QRect(700, 350, 980, 700), QRect(200, 500, 1200, 550)};
        const QList<int> ids = source.FileIds();
        for (int i = 0; i < ids.size(); ++i) {
            // Each image enters the strip with an empty pixel rectangle, which gives it an item
            // under its id. The picture follows in the second loop, once the window is shown and
            // the strip has been laid out.
            strip->AddImage(
                ids[i],
                Image<unsigned char>(PixelLayout(PixelLayout::kModeRGB, 3, false), PixelRect()),
                names[i], QString());
        }
        auto* bottom = new PaneAutoHide(&window, 3, strip, QStringLiteral("bottomPane"), false);
        bottom->setMaximumHeight(190);
        outer->addWidget(bottom);

        window.show();
        ok = QTest::qWaitForWindowExposed(&window) && ok;
        QTest::qWait(50);
        view->ZoomFit();
        for (int i = 0; i < ids.size(); ++i) {
            // The sample is made twice. The first one only supplies the proportions of the crop,
            // from which FitScale works out a rectangle for the square item; the second is made at
            // just that size and handed to the strip.
            const auto picture = SamplePhotograph(1680, 1050, true, crops[i]);
            const auto [scale, rect] = MultipleThumbnailsWidget::FitScale(
                QRect(0, 0, picture->Bounds().Width(), picture->Bounds().Height()),
                QSize(strip->ItemEdge(), strip->ItemEdge()), 0.9, 0.9);
            (void)scale;
            strip->UpdateThumbnail(
                ids[i], *SamplePhotograph(rect.width(), rect.height(), true, crops[i]), true);
        }
        // The first image becomes current and the third is selected as well, so the strip shows a
        // selection of two. The order matters, because ClearAndSelect drops what was selected
        // before.
        strip->SetCurrentIndex(0, QItemSelectionModel::ClearAndSelect, false, false, true);
        strip->item(2)->setSelected(true);
        navigator->NewImage();
        // Connected before the zoom and the centring below, so that the rectangle changes they
        // cause reach the navigator.
        QObject::connect(&scene, &Preview::CurrentRectangleChanged, navigator,
                         &ThumbnailWidget::setCurrentRectangle);
        scene.setSplitMode(VERTICAL);
        // The spy has to exist before the filter steps run. It counts only signals sent after its
        // creation, and a result that came earlier would leave the wait below to time out.
        QSignalSpy done(&scene, &Preview::PreviewProcessingDone);
        QTest::qWait(50);
        view->setZoomLevel(0.5);
        view->centerOn(900, 500);
        QTest::qWait(50);
        scene.RunFilterStep1();
        scene.RunFilterStep2();
        // qWaitFor keeps the event loop running and returns as soon as the signal has been
        // counted, or after ten seconds. The call stands left of && so that it runs even when ok
        // is already false. After a timeout the picture is still saved, but the run counts as
        // failed.
        ok = QTest::qWaitFor([&] { return done.count() > 0; }, 10000) && ok;
        QTest::qWait(200);
        ok = Save(window,
                  out + QStringLiteral("/preview_split") + suffix + QStringLiteral(".png")) &&
             ok;
    }
    {
        const QList<int> ids = source.FileIds();
        // These two empty files take the names the dialog's output would have, so that it has
        // something to warn about: dune_grass.jpg gives dune_grass-Emulsor.jpg, and lighthouse.tif
        // gives lighthouse-Emulsor.tif. They must match the images 0 and 2 handed to the dialog.
        QFile(QDir(files.path()).filePath(QFileInfo(names[0]).completeBaseName() + "-Emulsor.jpg"))
            .open(QIODevice::WriteOnly);
        QFile(QDir(files.path()).filePath(QFileInfo(names[2]).completeBaseName() + "-Emulsor.tif"))
            .open(QIODevice::WriteOnly);
        SaveDialog dialog(nullptr, {ids[0], ids[2]});
        dialog.selectingFiles->selectedRadio->setChecked(true);
        dialog.sameFolderRadio->setChecked(true);
        dialog.show();
        ok = QTest::qWaitForWindowExposed(&dialog) && ok;
        // The click is what brings up the warning, so both choices above have to be made before
        // it. The short wait lets the dialog lay itself out and repaint before it is grabbed.
        dialog.saveButton->click();
        QTest::qWait(100);
        ok = Save(dialog, out + QStringLiteral("/save_dialog") + suffix + QStringLiteral(".png")) &&
             ok;
    }
    // The window, the preview and the dialog are gone by now, while the source the context was
    // created with still lives until main returns.
    DestroyGeneralFilter(context);
    return ok ? 0 : 1;
}
