// The standalone image source: its file list, loads, reads, result buffer,
// colours, display correction and pyramid.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <cstring>

#include "AppTestSupport.h"
#include "app/StandaloneHostAdapter.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "tools/SampleFiles.h"

namespace {

// An adapter that can play a program started by another program.
class ExternalAdapter : public StandaloneHostAdapter {
public:
    // The kind is set during construction, so it is already in place when Attach hands the adapter
    // to a filter context. The tests pass 2, where a plain adapter under the test runner reports
    // 1.
    explicit ExternalAdapter(int kind) { SetHostKind(kind); }
};

// Each test gets a fresh adapter and a filter context bound to it. The context holds on to
// whichever adapter Attach was last given, so a test that attaches a local adapter has to attach
// adapter_ again before the local one goes out of scope.
class StandaloneHostAdapterTest : public ::testing::Test {
protected:
    void SetUp() override { Attach(&adapter_); }
    // TearDown runs before the members are destroyed, so the context goes while its adapter still
    // exists.
    void TearDown() override { DestroyGeneralFilter(context_); }

    // The old context is destroyed before the new one is created, so the two never overlap. The
    // first call, from SetUp, passes the null context_ to the destroy function. A failed ASSERT_NE
    // leaves only this helper, not the test that called it.
    void Attach(IHostAdapter* adapter) {
        DestroyGeneralFilter(context_);
        context_ = CreateGeneralFilter(adapter, 0);
        ASSERT_NE(context_, nullptr);
    }

    // Only builds the name; nothing is created on disk. Qt's forward slash is kept so that the
    // result can be compared directly with the paths the adapter returns.
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }

    // A file of the scene, or of one colour when `fill` is set.
    QString Write(const QString& name, int width, int height, int bytesPerSample,
                  const QByteArray& profile = QByteArray(), int fill = -1) {
        // The scene also supplies a buffer of the right size and depth when a fill follows. Any
        // fill from 0 up replaces it, so 0 gives a black file and only a negative value keeps the
        // scene.
        std::shared_ptr<VLImageBuffer> buffer = MakeSampleScene(width, height, bytesPerSample);
        if (fill >= 0) {
            for (int y = 0; y < height; ++y) {
                // Three samples per pixel: a width of 4 gives 12 samples in a row. Each row's
                // start comes from PixelAddress, so the loop does not assume that rows follow each
                // other without padding.
                for (int x = 0; x < width * 3; ++x) {
                    if (bytesPerSample == 2) {
                        reinterpret_cast<unsigned short*>(buffer->PixelAddress(0, y))[x] =
                            static_cast<unsigned short>(fill);
                    } else {
                        buffer->PixelAddress(0, y)[x] = static_cast<unsigned char>(fill);
                    }
                }
            }
        }
        QString error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a QString. After a failed write the test goes on and fails again
        // at its load.
        EXPECT_TRUE(WriteSampleImage(Path(name), *buffer, profile, 72.0, &error))
            << error.toStdString();
        return Path(name);
    }

    // Makes a file that exists and opens but cannot be decoded, whatever extension the name has.
    // The text is on disk when the caller gets the path, because the local QFile closes as the
    // function returns.
    QString WriteBroken(const QString& name) {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image at all");
        return Path(name);
    }

    // Declared before the adapter and so destroyed after it: the folder with the image files
    // outlives the object that reads them.
    QTemporaryDir dir_;
    StandaloneHostAdapter adapter_;
    IGeneralFilter* context_ = nullptr;
};

TEST_F(StandaloneHostAdapterTest, WithoutAnImage) {
    EXPECT_TRUE(adapter_.ImageBounds().IsEmpty());
    EXPECT_TRUE(adapter_.FilterBounds().IsEmpty());
    EXPECT_TRUE(adapter_.DocumentBounds().IsEmpty());
    EXPECT_EQ(adapter_.CurrentFileIndex(), -1);
    EXPECT_EQ(adapter_.FileCount(), 0);
    EXPECT_TRUE(adapter_.FileIds().isEmpty());
    EXPECT_TRUE(adapter_.CurrentFilePath().isEmpty());
    EXPECT_EQ(adapter_.PixelLayout(nullptr).totalChannels, 3);
    Image<unsigned char> empty(PixelLayout(0, 3, false), PixelRect());
    // An empty target without a loaded image counts as success, 0, and not as the -1 of a refused
    // read.
    EXPECT_EQ(adapter_.ReadScaledPixels(empty, QSize(10, 10), true), 0);
    EXPECT_EQ(adapter_.HostKind(), 1) << "started by the test runner";
}

TEST_F(StandaloneHostAdapterTest, FileListKeepsOnePathOnceAndNeverReusesIds) {
    QSignalSpy added(&adapter_, &IHostAdapter::FilesAdded);
    QSignalSpy removed(&adapter_, &IHostAdapter::FilesRemoved);
    // Five entries give three files. The backslashes become slashes, which makes the first two
    // entries one path; the comparison respects case, so A.jpg stays a file of its own; the second
    // /b.tif is dropped. Duplicates use up no id, hence 0, 1, 2 without gaps.
    adapter_.AddFiles({"C:\\in\\a.jpg", "C:/in/a.jpg", "C:/in/A.jpg", "/b.tif", "/b.tif"});
    EXPECT_EQ(adapter_.FileIds(), QList<int>({0, 1, 2}));
    EXPECT_EQ(adapter_.FilePath(0), "C:/in/a.jpg");
    EXPECT_EQ(adapter_.FilePath(1), "C:/in/A.jpg");
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.at(0).at(0).value<QList<int>>(), QList<int>({0, 1, 2}));

    adapter_.AddFiles({"/b.tif"});
    ASSERT_EQ(added.size(), 2);
    EXPECT_TRUE(added.at(1).at(0).value<QList<int>>().isEmpty()) << "emitted with an empty list";

    // Neither id exists, so nothing is removed and no signal is sent, unlike AddFiles, which
    // signals even when it added nothing.
    adapter_.RemoveFiles({7, 9});
    EXPECT_EQ(removed.size(), 0);
    // In a mixed list the unknown 7 is skipped, and the signal names only the id that was really
    // removed.
    adapter_.RemoveFiles({1, 7});
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<QList<int>>(), QList<int>({1}));
    // Ids 0 to 2 have been handed out, so the new file gets 3 although 1 is free again. Anything
    // that still remembers id 1 therefore cannot hit a different file by mistake.
    adapter_.AddFiles({"/c.jpg"});
    EXPECT_EQ(adapter_.FileIds(), QList<int>({0, 2, 3}));

    EXPECT_TRUE(adapter_.FilePath(1).isEmpty());
    // A removed file answers 0, but 0 is also within the range allowed for a listed file, so the
    // value cannot be used to tell whether an id exists.
    EXPECT_EQ(adapter_.FileRandomValue(1), 0);
    for (const int id : adapter_.FileIds()) {
        EXPECT_GE(adapter_.FileRandomValue(id), 0);
        EXPECT_LE(adapter_.FileRandomValue(id), 2147483646);
    }
    EXPECT_TRUE(adapter_.HasMultipleFiles());
}

TEST_F(StandaloneHostAdapterTest, ParameterSetsPerFile) {
    adapter_.AddFiles({"/a.jpg"});
    ParameterSet set;
    set.insert(Key::CFfd, 33);
    adapter_.SetFileParameters(0, set);
    // Id 5 was never handed out. Setting parameters for it must neither create an entry nor
    // disturb file 0, which the next checks show.
    adapter_.SetFileParameters(5, set);
    EXPECT_EQ(adapter_.FileParameters(0), set);
    // A file that is not open answers the filter context's current set.
    EXPECT_EQ(adapter_.FileParameters(5), GeneralFilter::Instance()->CurrentParameters());
}

TEST_F(StandaloneHostAdapterTest, ABrokenFileIsRemovedAndTheNextOneLoaded) {
    ScopedRecordingPrompt prompt;
    adapter_.AddFiles(
        {WriteBroken("broken.jpg"), Write("good.jpg", 40, 30, 1), Write("other.tif", 20, 10, 2)});
    QSignalSpy removed(&adapter_, &IHostAdapter::FilesRemoved);
    // The call asks for id 0 yet succeeds, because the load moves on to the next file after
    // removing the broken one. The result only says that some file is loaded; which one has to be
    // asked afterwards.
    EXPECT_TRUE(adapter_.LoadFile(0, false));
    // Despite its name this is an id and not a position: good.jpg is now first in the list, at
    // position 0, but the answer is 1.
    EXPECT_EQ(adapter_.CurrentFileIndex(), 1);
    EXPECT_EQ(adapter_.FileIds(), QList<int>({1, 2}));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_TRUE(prompt->entries.isEmpty()) << "a batch load shows nothing";
    EXPECT_EQ(adapter_.ImageBounds(), PixelRect(0, 0, 40, 30));
    EXPECT_EQ(adapter_.BytesPerSample(), 1);
    EXPECT_EQ(adapter_.CurrentFilePath(), Path("good.jpg"));

    adapter_.AddFiles({WriteBroken("again.tif")});
    // The new file has id 3 and is last in the list, so no file follows it. With the second
    // argument true the failure is reported, once, and the adapter ends up on id 1 again.
    EXPECT_TRUE(adapter_.LoadFile(3, true));
    ASSERT_EQ(prompt->entries.size(), 1);
    // Only the start of the message is compared, since the reason after the colon comes from the
    // failed read.
    EXPECT_TRUE(prompt->entries.first().request.text.startsWith("Unable to load '" +
                                                                Path("again.tif") + "': "));
    EXPECT_EQ(prompt->entries.first().request.icon, UserPrompt::Icon::kWarning);
    EXPECT_EQ(prompt->entries.first().request.title, "Emulsor");
    EXPECT_EQ(adapter_.CurrentFileIndex(), 1);
}

TEST_F(StandaloneHostAdapterTest, AllFilesBrokenStandaloneStaysWithNoFile) {
    adapter_.AddFiles({WriteBroken("a.jpg"), WriteBroken("b.jpg")});
    // One call works through the whole list: each broken file is removed and the next one tried,
    // until none is left and the load fails.
    EXPECT_FALSE(adapter_.LoadFile(0, false));
    EXPECT_EQ(adapter_.FileCount(), 0);
    EXPECT_EQ(adapter_.CurrentFileIndex(), -1);
}

TEST_F(StandaloneHostAdapterTest, AllFilesBrokenForAnotherProgramEndsTheApplication) {
    ExternalAdapter external(2);
    Attach(&external);
    external.AddFiles({WriteBroken("a.jpg"), WriteBroken("b.jpg"), WriteBroken("c.jpg")});
    bool quitInTime = false;
    // The load runs from a zero timer so that it happens inside the event loop. A quit requested
    // before exec has started would have no effect, and the loop would then keep running.
    QTimer::singleShot(0, [&] { EXPECT_FALSE(external.LoadFile(0, false)); });
    QTimer::singleShot(5000, [&] {
        quitInTime = false;
        QCoreApplication::exit(1);
    });
    quitInTime = QCoreApplication::exec() == 0;
    EXPECT_TRUE(quitInTime);
    // The local adapter dies at the end of this test, before TearDown, so the context must be
    // moved off it first.
    Attach(&adapter_);
}

TEST_F(StandaloneHostAdapterTest, SixteenBitSamplesReadAsEightBit) {
    // Full scale for 16-bit samples is 32768, not 65535. White gives 32768 * 255 / 32768 = 255,
    // where a plain shift by 7 would give 256 and overflow the byte. The dark value gives 128 *
    // 255 / 32768 = 0.996, which has to round to 1; cutting it off would give 0.
    adapter_.AddFiles({Write("white.tif", 4, 2, 2, QByteArray(), 32768),
                       Write("dark.tif", 4, 2, 2, QByteArray(), 128)});
    for (const auto& [id, expected] : {std::pair{0, 255}, std::pair{1, 1}}) {
        ASSERT_TRUE(adapter_.LoadFile(id, false));
        EXPECT_EQ(adapter_.BytesPerSample(), 2);
        VLImageBuffer out(PixelRect(0, 0, 4, 2), 1, 3);
        ASSERT_EQ(adapter_.ReadSourcePixels(out), 0);
        // The last channel of the last pixel, so a read that stops early is noticed.
        EXPECT_EQ(out.PixelAddress(3, 1)[2], expected);
    }
    VLImageBuffer wide(PixelRect(0, 0, 4, 2), 2, 3);
    EXPECT_EQ(adapter_.ReadSourcePixels(wide), 0);
}

TEST_F(StandaloneHostAdapterTest, EightBitSourceNeverFillsSixteenBits) {
    adapter_.AddFiles({Write("a.jpg", 8, 8, 1)});
    ASSERT_TRUE(adapter_.LoadFile(0, false));
    VLImageBuffer wide(PixelRect(0, 0, 8, 8), 2, 3);
    // Eight-bit data is not widened: both the direct and the resizing read refuse with -1. The
    // caller has to choose its buffer by BytesPerSample first.
    EXPECT_EQ(adapter_.ReadSourcePixels(wide), -1);
    EXPECT_EQ(adapter_.ReadSourcePixelsAtSize(wide, QSize(4, 4)), -1);
}

TEST_F(StandaloneHostAdapterTest, ReadsAtTheOwnSizeCopyAndOtherSizesResample) {
    adapter_.AddFiles({Write("a.tif", 30, 20, 1), Write("grey.tif", 30, 20, 1, QByteArray(), 90)});
    ASSERT_TRUE(adapter_.LoadFile(0, false));
    VLImageBuffer copy(PixelRect(0, 0, 30, 20), 1, 3);
    VLImageBuffer direct(PixelRect(0, 0, 30, 20), 1, 3);
    ASSERT_EQ(adapter_.ReadSourcePixelsAtSize(copy, QSize(30, 20)), 0);
    ASSERT_EQ(adapter_.ReadSourcePixels(direct), 0);
    for (int y = 0; y < 20; ++y) {
        // The 90 is the row's length in bytes, 30 pixels of 3 samples, and has nothing to do with
        // the grey value 90 of the other file. Rows are compared singly so that padding does not
        // matter.
        ASSERT_EQ(std::memcmp(copy.PixelAddress(0, y), direct.PixelAddress(0, y), 90), 0);
    }

    ASSERT_TRUE(adapter_.LoadFile(1, false));
    // The source is one flat grey, so any resampling whose weights add up to one returns exactly
    // 90, at the borders too. That allows an exact comparison without knowing the filter.
    Image<unsigned char> half(PixelLayout(0, 3, false), PixelRect(0, 0, 15, 10));
    ASSERT_EQ(adapter_.ReadScaledPixels(half, QSize(15, 10), false), 0);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 15 * 3; ++x) {
            ASSERT_EQ(half.Row(y)[x], 90) << x << "," << y;
        }
    }
}

TEST_F(StandaloneHostAdapterTest, ResultBufferTakesOnlyTheOverlap) {
    adapter_.AddFiles({Write("a.jpg", 10, 10, 1)});
    ASSERT_TRUE(adapter_.LoadFile(0, false));
    // The result covers -5 to 5 in both directions and the image 0 to 10, so they share only the
    // pixels 0 to 4. The stored buffer must still have the size of the whole image.
    VLImageBuffer result(PixelRect(-5, -5, 5, 5), 1, 3);
    std::memset(result.data, 200, static_cast<size_t>(result.rowBytes) * 10);
    ASSERT_EQ(adapter_.WriteResult(result), 0);
    const std::shared_ptr<VLImageBuffer> stored = adapter_.CurrentImageIO()->outputImage;
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bounds, PixelRect(0, 0, 10, 10));
    // The last shared pixel and then the first one, addressed in image coordinates: both buffers
    // have their own origin, and a copy that ignored it would put the data 5 pixels off.
    EXPECT_EQ(stored->PixelAddress(4, 4)[0], 200);
    EXPECT_EQ(stored->PixelAddress(0, 0)[2], 200);

    adapter_.PrepareResultBuffer(QSize(3, 2));
    EXPECT_EQ(adapter_.CurrentImageIO()->outputImage->bounds, PixelRect(0, 0, 3, 2));
}

TEST_F(StandaloneHostAdapterTest, MaskIsFullySelected) {
    // The bounds do not start at 0 and exclude right and bottom, so (5, 4), checked below, is the
    // last pixel.
    VLImageBuffer eight(PixelRect(2, 2, 6, 5), 1, 1);
    VLImageBuffer sixteen(PixelRect(0, 0, 3, 3), 2, 1);
    VLImageBuffer other(PixelRect(0, 0, 2, 2), 4, 1);
    // Marks the first row, 2 pixels of 4 bytes, so that a refused depth can be seen to leave the
    // buffer alone.
    std::memset(other.data, 7, 8);
    EXPECT_EQ(adapter_.ReadMask(PixelRect(), eight), 0);
    EXPECT_EQ(adapter_.ReadMask(PixelRect(), sixteen), 0);
    EXPECT_EQ(adapter_.ReadMask(PixelRect(), other), -1);
    EXPECT_EQ(eight.PixelAddress(5, 4)[0], 255);
    EXPECT_EQ(reinterpret_cast<unsigned short*>(sixteen.PixelAddress(2, 2))[0], 32768);
    EXPECT_EQ(other.data[0], 7);
    // A filled mask does not mean that a mask exists: ReadMask hands out full selection while the
    // adapter still reports none.
    EXPECT_FALSE(adapter_.HasMask());
    EXPECT_FALSE(adapter_.MaskBuffer());
}

TEST_F(StandaloneHostAdapterTest, ColoursAndConversions) {
    struct Case {
        int from;
        HostColor in;
        int to;
        HostColor expected;
    };
    // In the first row every channel becomes the plain mean, (10 + 20 + 31) / 3 = 20.33, cut to
    // 20; a luminance weighting would give about 18. In the second the fourth channel is copied,
    // while in the fourth it becomes 255 from an input of 0.
    const Case cases[] = {
        {0, {10, 20, 31, 0}, 4, {20, 20, 20, 20}},
        {0, {1, 2, 3, 4}, 0, {1, 2, 3, 4}},
        {2, {255, 255, 255, 255}, 0, {255, 255, 255, 255}},
        {2, {0, 0, 0, 0}, 0, {0, 0, 0, 255}},
        {3, {50, 0, 0, 0}, 0, {9, 9, 9, 9}},  // left untouched
    };
    for (const Case& c : cases) {
        // The nines show whether the output was written; for an unsupported conversion they must
        // survive.
        HostColor out{9, 9, 9, 9};
        adapter_.ConvertColor(c.from, c.in, c.to, out);
        EXPECT_EQ(out, c.expected) << c.from << "->" << c.to;
    }
    // The 77 shows that both colour getters write three channels and leave the fourth as the
    // caller set it.
    HostColor colour{1, 1, 1, 77};
    EXPECT_EQ(adapter_.ForegroundColor(colour), 0);
    EXPECT_EQ(colour, (HostColor{170, 170, 170, 77}));
    EXPECT_EQ(adapter_.BackgroundColor(colour), 0);
    EXPECT_EQ(colour, (HostColor{85, 85, 85, 77}));
}

TEST_F(StandaloneHostAdapterTest, DisplayCorrectionGoesFromTheFilesProfileToTheDisplay) {
    adapter_.AddFiles(
        {Write("plain.jpg", 4, 4, 1), Write("profiled.tif", 4, 4, 1, MakeTestProfile())});
    Image<unsigned char> image(PixelLayout(0, 3, false), PixelRect(0, 0, 2, 1));
    auto fill = [&image] {
        for (int i = 0; i < 6; ++i) {
            image.Row(0)[i] = 128;
        }
    };

    // Without a profile: sRGB to the (sRGB) display changes nothing.
    ASSERT_TRUE(adapter_.LoadFile(0, false));
    fill();
    // A null output pointer means that the image itself is corrected in place.
    adapter_.ColorCorrectForDisplay(image, QPoint(), nullptr);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(image.Row(0)[i], 128, 1);
    }

    // The test profile has a linear red curve: mid red becomes brighter, and
    // only red (the channels keep their order).
    ASSERT_TRUE(adapter_.LoadFile(1, false));
    fill();
    std::vector<unsigned char> display(2 * 4, 0);
    adapter_.ColorCorrectForDisplay(image, QPoint(), display.data());
    // With a linear curve 128 stands for 0.502 of full light, which sRGB encodes as about 0.737,
    // or 188. The display buffer is ordered blue, green, red, 255, so red is at index 2 here but
    // at index 0 in the image.
    EXPECT_NEAR(display[2], 188, 6) << "red";
    EXPECT_NEAR(display[1], 128, 6) << "green";
    EXPECT_NEAR(display[0], 128, 6) << "blue";
    EXPECT_EQ(display[3], 255);
    EXPECT_EQ(image.Row(0)[0], 128) << "with an output the image stays";
    adapter_.ColorCorrectForDisplay(image, QPoint(), nullptr);
    EXPECT_NEAR(image.Row(0)[0], 188, 6);
    EXPECT_NEAR(image.Row(0)[2], 128, 6);
}

// A picture of many rows (corrected in bands on several threads, with the kept transform) against
// one transform of all its pixels at once; then the next file's own profile, or none, applies.
TEST_F(StandaloneHostAdapterTest, DisplayCorrectionEqualsOneTransformOfThePictureForEachFile) {
    adapter_.AddFiles(
        {Write("profiled.tif", 4, 4, 1, MakeTestProfile()), Write("plain.jpg", 4, 4, 1)});
    const int width = 61;
    const int height = 37;
    // The origin (5, 3) is deliberately not zero: Row takes image coordinates, so the first row is
    // Row(3), while the packed arrays count from 0.
    Image<unsigned char> image(PixelLayout(0, 3, false), PixelRect(5, 3, 5 + width, 3 + height));
    std::vector<unsigned char> original(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < original.size(); ++i) {
        // The i / 7 term keeps the pattern from being a plain ramp, for example i = 7 gives 259 +
        // 1 = 260, stored as 4. Neighbouring rows differ, so a band written to the wrong row shows
        // up.
        original[i] = static_cast<unsigned char>((i * 37 + i / 7) % 256);
    }
    // Has to run before each correction in place, or the second run would correct pixels that are
    // already corrected.
    auto fill = [&] {
        for (int y = 0; y < height; ++y) {
            std::memcpy(image.Row(3 + y), original.data() + static_cast<size_t>(y) * width * 3,
                        static_cast<size_t>(width) * 3);
        }
    };
    const QByteArray profile = MakeTestProfile();
    cmsHPROFILE from =
        cmsOpenProfileFromMem(profile.constData(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    // The rows are compared byte for byte below, so this reference and the adapter must agree on
    // intent and precision flag; a change on one side only can shift values by a step.
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_HIGHRESPRECALC);
    ASSERT_NE(transform, nullptr);
    std::vector<unsigned char> expected(original.size());
    cmsDoTransform(transform, original.data(), expected.data(),
                   static_cast<cmsUInt32Number>(width * height));
    cmsDeleteTransform(transform);
    cmsCloseProfile(from);
    cmsCloseProfile(to);

    ASSERT_TRUE(adapter_.LoadFile(0, false));
    for (int run = 0; run < 2; ++run) {  // a new transform, then the kept one
        fill();
        adapter_.ColorCorrectForDisplay(image, QPoint(), nullptr);
        for (int y = 0; y < height; ++y) {
            ASSERT_EQ(
                std::memcmp(image.Row(3 + y), expected.data() + static_cast<size_t>(y) * width * 3,
                            static_cast<size_t>(width) * 3),
                0)
                << "row " << y << ", run " << run;
        }
    }
    fill();
    std::vector<unsigned char> display(static_cast<size_t>(width) * height * 4);
    // The display buffer is packed from index 0 with 4 bytes per pixel, whatever the image's
    // origin. Its pixel p is compared with the reference in reversed channel order.
    adapter_.ColorCorrectForDisplay(image, QPoint(), display.data());
    for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) {
        ASSERT_EQ(display[4 * p], expected[3 * p + 2]) << p;
        ASSERT_EQ(display[4 * p + 1], expected[3 * p + 1]) << p;
        ASSERT_EQ(display[4 * p + 2], expected[3 * p]) << p;
        ASSERT_EQ(display[4 * p + 3], 255) << p;
    }

    // Without a profile the correction is sRGB to the (sRGB) display again.
    ASSERT_TRUE(adapter_.LoadFile(1, false));
    // The transform kept from the profiled file must not be used here: it would change red far
    // more than the one step that rounding may cost.
    fill();
    adapter_.ColorCorrectForDisplay(image, QPoint(), nullptr);
    int largest = 0;
    for (int y = 0; y < height; ++y) {
        for (int i = 0; i < width * 3; ++i) {
            largest = std::max(
                largest,
                std::abs(
                    int{image.Row(3 + y)[i]} -
                    int{original[static_cast<size_t>(y) * width * 3 + static_cast<size_t>(i)]}));
        }
    }
    EXPECT_LE(largest, 1);
}

TEST_F(StandaloneHostAdapterTest, SwitchingImagesReleasesThePreviousPixelsAndLevels) {
    adapter_.AddFiles({Write("first.jpg", 256, 128, 1), Write("second.tif", 200, 100, 1)});
    ASSERT_TRUE(adapter_.LoadFile(0, true));
    QSignalSpy done(&adapter_, &IHostAdapter::ImagePyramidDone);
    // The count is looked at first because wait only reacts to a signal that arrives while it is
    // waiting.
    ASSERT_TRUE(done.count() > 0 || done.wait(5000));
    // Weak pointers watch the pixels and a level without owning them; a shared pointer here would
    // itself keep them alive and make the checks below fail.
    const std::weak_ptr<VLImageBuffer> pixels = adapter_.CurrentImageIO()->image;
    const std::weak_ptr<Image<unsigned char>> level = adapter_.Pyramid().levels.back();
    ASSERT_FALSE(level.expired());

    ASSERT_TRUE(adapter_.LoadFile(1, true));
    // Jobs still in the pool can hold references to the old image, so they have to finish before
    // the weak pointers are checked.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(pixels.expired());
    EXPECT_TRUE(level.expired());
    EXPECT_EQ(adapter_.DocumentBounds(), PixelRect(0, 0, 200, 100));
    EXPECT_EQ(adapter_.PyramidSource()->Bounds(), PixelRect(0, 0, 200, 100));
    // A load without the window builds no pyramid and keeps no view of the released pixels.
    ASSERT_TRUE(adapter_.LoadFile(0, false));
    EXPECT_EQ(adapter_.PyramidSource(), nullptr);
}

TEST_F(StandaloneHostAdapterTest, PyramidSourceSharesEightBitPixelsAndConvertsSixteen) {
    adapter_.AddFiles({Write("eight.jpg", 300, 200, 1), Write("sixteen.tif", 300, 200, 2)});
    QSignalSpy done(&adapter_, &IHostAdapter::ImagePyramidDone);

    ASSERT_TRUE(adapter_.LoadFile(0, true));
    ASSERT_TRUE(adapter_.PyramidSource());
    // The same address means that no copy was made: the pyramid source is a view of the loaded
    // pixels and depends on them staying alive. The 16-bit file below needs a converted copy of
    // its own.
    EXPECT_EQ(adapter_.PyramidSource()->buffer.data, adapter_.CurrentImageIO()->image->data);
    EXPECT_TRUE(done.wait(10000) || done.size() > 0);

    ASSERT_TRUE(adapter_.LoadFile(1, true));
    ASSERT_TRUE(adapter_.PyramidSource());
    EXPECT_NE(adapter_.PyramidSource()->buffer.data, adapter_.CurrentImageIO()->image->data);
    EXPECT_EQ(adapter_.PyramidSource()->buffer.bytesPerSample, 1);
    // The first file's signal is already counted, so only a second one shows that this pyramid is
    // done.
    EXPECT_TRUE(done.wait(10000) || done.size() > 1);

    // A scaled read may come from the pyramid now.
    Image<unsigned char> small(PixelLayout(0, 3, false), PixelRect(0, 0, 75, 50));
    EXPECT_EQ(adapter_.ReadScaledPixels(small, QSize(75, 50), true), 0);
    // A batch load leaves the pyramid empty.
    ASSERT_TRUE(adapter_.LoadFile(0, false));
    EXPECT_EQ(adapter_.Pyramid().finishedLevels, 0);
}

TEST_F(StandaloneHostAdapterTest, OkRendersEveryFileOnlyForAnotherProgram) {
    adapter_.AddFiles({"/a.jpg", "/b.jpg"});
    QSignalSpy standalone(&adapter_, &IHostAdapter::RenderFiles);
    adapter_.onOK();
    EXPECT_EQ(standalone.size(), 0);

    ExternalAdapter external(2);
    Attach(&external);
    external.AddFiles({"/a.jpg", "/b.jpg"});
    QSignalSpy spy(&external, &IHostAdapter::RenderFiles);
    // One signal carries all ids in list order. The files were never loaded, so the request
    // depends only on the list and the host kind.
    external.onOK();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QList<int>>(), QList<int>({0, 1}));
    // As above, the context must leave the local adapter before that is destroyed.
    Attach(&adapter_);
}

}  // namespace
