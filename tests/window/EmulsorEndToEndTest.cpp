// The product's window shown on the sample photograph: a slider dragged with the mouse changes
// the preview, and OK writes the photograph with that setting exactly as the windowless program
// renders the same setting.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "WindowTestSupport.h"
#include "app/AppTestSupport.h"
#include "controls/CustomSlider.h"
#include "controls/SliderControl.h"
#include "imaging/io/ImageIO.h"
#include "model/ParameterKeys.h"
#include "preview/PreviewView.h"
#include "tools/SampleFiles.h"
#include "window/EmulsorDialog.h"

namespace {

// Mean of red minus blue over the image, 0..255.
double Warmth(const QImage& image) {
    // The loop below reads scan lines as QRgb, four bytes a pixel, so the image has to be in a
    // 32-bit format first, whatever format the grab returned.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // Neutral pixels cancel out and bluish ones count negative: (200, 150, 120) adds 80,
            // (90, 90, 90) adds 0, (100, 120, 160) adds -60.
            sum += qRed(row[x]) - qBlue(row[x]);
        }
    }
    // The width is cast first so that the product is formed in floating point. An image without
    // pixels gives 0/0, a NaN, which compares false and so cannot pass the warmth check.
    return sum / (double(rgb.width()) * rgb.height());
}

// Pixels compared between two decoded files of one size: the largest and the mean difference.
struct Difference {
    int largest = 0;
    double mean = 0;
};

// Walks the bounds of the first image and uses the same coordinates in the second, so both must
// cover the same rectangle; the caller asserts equal width and height beforehand.
Difference Compare(const VLImageBuffer& a, const VLImageBuffer& b) {
    Difference d;
    const PixelRect& r = a.bounds;
    double sum = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const unsigned char* p = a.PixelAddress(x, y);
            const unsigned char* q = b.PixelAddress(x, y);
            // Only the first three bytes of a pixel are compared. They are widened to int before
            // subtracting, so a negative difference survives until std::abs.
            for (int c = 0; c < 3; ++c) {
                const int delta = std::abs(int(p[c]) - int(q[c]));
                d.largest = std::max(d.largest, delta);
                sum += delta;
            }
        }
    }
    // The mean is taken per channel, not per pixel: in a 2 by 1 image with a single channel off by
    // 6 it is 6 / (3 * 2 * 1) = 1.
    d.mean = sum / (3.0 * r.Width() * r.Height());
    return d;
}

class EmulsorEndToEndTest : public WindowTest {};

TEST_F(EmulsorEndToEndTest, ADraggedSliderChangesThePreviewAndOkWritesWhatTheWindowlessRunRenders) {
    const QString photo = dir_.filePath(QStringLiteral("dune_grass.jpg"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(EMULSOR_SOURCE_DIR "/content/sample/dune_grass.jpg"), photo));
    window_ = std::make_unique<EmulsorDialog>(nullptr, Qt::Window);
    auto* dialog = static_cast<EmulsorDialog*>(window_.get());
    dialog->Initialize();
    dialog->setGeometry(0, 0, 1280, 900);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QList<int> images = OpenImages({photo});
    ASSERT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == images.value(0); }));
    const auto settled = [dialog] {
        return WaitFor([dialog] { return dialog->previewProcessingDone; }, 20000);
    };
    ASSERT_TRUE(settled());
    // The reference picture is grabbed only after the first render has finished; an earlier grab
    // could differ from the later one for reasons other than the slider.
    const QImage before = dialog->previewView->viewport()->grab().toImage();

    // The user drags Cool/Warm most of the way to the right.
    auto* warm = dynamic_cast<SliderControl*>(dialog->parameterControls.value(Key::CFwa));
    // A missing control and a control of another class both end up as null here, so this one check
    // covers the two cases.
    ASSERT_NE(warm, nullptr);
    auto* slider = warm->findChild<CustomSlider*>();
    ASSERT_NE(slider, nullptr);
    const QPoint centre(slider->width() / 2, slider->height() / 2);
    // For a slider 200 wide the drag runs from x = 100 to x = 180, and the ten moves below advance
    // it by 8 pixels at a time.
    const QPoint right(slider->width() * 9 / 10, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, centre);
    for (int step = 1; step <= 10; ++step) {
        // A move is caused by no button, hence NoButton, while the held left button is reported in
        // the button state that follows it.
        QMouseEvent move(QEvent::MouseMove, centre + (right - centre) * step / 10,
                         slider->mapToGlobal(centre + (right - centre) * step / 10), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, right);
    const int warmth = Current().value(Key::CFwa).toInt();
    ASSERT_GT(warmth, 50);
    // The flag may still be true from the first render, which would end the next wait at once.
    // Clearing it makes the wait depend on a render that finishes from here on.
    dialog->previewProcessingDone = false;
    ASSERT_TRUE(WaitFor([&] { return dialog->previewProcessingDone; }, 20000));
    // The grab paints what the scene holds now.
    EXPECT_TRUE(WaitFor([&] {
        const QImage after = dialog->previewView->viewport()->grab().toImage();
        return Warmth(after) > Warmth(before) + 3.0;
    }));

    // OK renders the photograph into another folder with a suffix.
    const QString out = dir_.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // Stands in for the folder question, so the click on OK gets its answer without a dialog. The
    // folder is captured by value because the hook stays installed until it is reset at the end.
    SetSaveToFolderQuestionForTesting([out](QWidget*, const QList<int>&) {
        SaveToFolderOptions options;
        options.processAll = true;
        options.folder = out;
        options.suffix = QStringLiteral("_ok");
        return std::optional<SaveToFolderOptions>(options);
    });
    dialog->okButton->click();
    const QString written = out + QStringLiteral("/dune_grass_ok.jpg");
    // Written whole under a temporary name, then renamed: complete once it exists.
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(written); }, 30000));

    // The same setting as a factory setting, rendered by the windowless program in place.
    QTemporaryDir root;
    const QProcessEnvironment environment = ProgramEnvironment(root.path());
    ParameterSet edited = adapter_.FileParameters(images[0]);
    for (const int naming :
         {Key::SEls, Key::SElc, Key::SEld, Key::SEna, Key::SEca, Key::SEus, Key::SEmo, Key::FUsC}) {
        edited.remove(naming);
    }
    // Ties the two renders together: the set handed to the windowless program must still hold the
    // value read after the drag.
    ASSERT_EQ(edited.value(Key::CFwa).toInt(), warmth);
    // The category and name written here have to match the "factory|Tests|Edited" argument below,
    // which selects the setting.
    ASSERT_FALSE(WriteFactorySetting(root.path() + QStringLiteral("/share"),
                                     QStringLiteral("Tests"), QStringLiteral("Edited"),
                                     edited.value(Key::CFfd).toInt(), edited)
                     .isEmpty());
    const QString copy = root.filePath(QStringLiteral("dune_grass.jpg"));
    // The copy comes from the unedited photograph, since OK wrote its result into the other
    // folder. The program then renders over this copy.
    ASSERT_TRUE(QFile::copy(photo, copy));
    const ProgramRun run =
        RunProgram({QStringLiteral("-no-ui"), QStringLiteral("-s:factory|Tests|Edited"), copy},
                   environment, 120000);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();

    ImageIO windowed;
    ImageIO windowless;
    windowed.Load(written);
    windowless.Load(copy);
    // The outcome of loading is judged by whether an image is present, before the pointers are
    // dereferenced.
    ASSERT_TRUE(windowed.image && windowless.image);
    ASSERT_EQ(windowed.image->bounds.Width(), windowless.image->bounds.Width());
    ASSERT_EQ(windowed.image->bounds.Height(), windowless.image->bounds.Height());
    const Difference d = Compare(*windowed.image, *windowless.image);
    // The files need not match byte for byte: half a level on average and 8 levels in a single
    // channel are tolerated.
    EXPECT_LE(d.mean, 0.5);
    EXPECT_LE(d.largest, 8);

    // The hook is not tied to this test's objects and would go on answering the question in later
    // tests.
    SetSaveToFolderQuestionForTesting({});
    dialog->wasCancelled = 1;
}

}  // namespace
