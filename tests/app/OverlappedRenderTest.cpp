// Renders to disk that decode, render and encode side by side against the same renders loaded and
// saved whole: the same bytes for every film family of the factory catalogue, the same delegate
// calls, and the same outcome when a later file is damaged, when the run is cancelled with the
// next file already being read, for inputs turned upright on load and for renders with an output
// long side.

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <functional>

#include "AppTestSupport.h"
#include "app/StandaloneHostAdapter.h"
#include "content/FactoryTables.h"
#include "film/EmulsorRenderPipeline.h"
#include "imaging/io/ImageIO.h"
#include "imaging/io/ImageIOException.h"
#include "model/EmulsorFilter.h"
#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"
#include "render/Renderer.h"
#include "system/Preferences.h"
#include "system/UsageReport.h"
#include "tools/FixedSeedPipelines.h"
#include "tools/SampleFiles.h"

namespace {

class SilentReporter : public UsageReporter {
public:
    void AddEventValue(const QString&, const QString&, const QString&) override {}
    void WriteSessionReport() override {}
};

// The progress dialog's part: it names each file as it starts and answers the abort question,
// here yes from the moment `abortAt` starts.
class Progress : public ProgressAbortDelegate {
public:
    bool IsAborted() override { return !abortAt.isEmpty() && started.contains(abortAt); }
    void SetProgress(double, QString text) override {
        if (!text.isEmpty() && (started.isEmpty() || started.last() != text)) {
            started.append(text);
        }
    }
    void SetImageIndex(int, int) override {}
    QString abortAt;
    QStringList started;
};

// The disk delegate with its overlap on or off, writing down the calls the renderer makes.
class RecordingDelegate : public RenderAndSaveToDiskDelegate {
public:
    RecordingDelegate(ProgressAbortDelegate* inner, bool overlap, int longSide = 0)
        : RenderAndSaveToDiskDelegate(inner, QString(), QString()),
          overlap_(overlap),
          longSide_(longSide) {}
    ::OverlappedFiles* Overlapped() override { return overlap_ ? OwnOverlap() : nullptr; }
    void BeginFile(int index, const QString& path, const ParameterSet& parameters) override {
        calls.append(QStringLiteral("BeginFile %1 %2").arg(index).arg(QFileInfo(path).fileName()));
        RenderAndSaveToDiskDelegate::BeginFile(index, path, parameters);
    }
    std::shared_ptr<VLImageBuffer> LoadInput(QString& errors, ::PixelLayout& layout,
                                             PixelRect& sourceRect, PixelRect& imageRect,
                                             PixelRect& renderRect) override {
        auto input = RenderAndSaveToDiskDelegate::LoadInput(errors, layout, sourceRect, imageRect,
                                                            renderRect);
        calls.append(input ? "LoadInput" : "LoadInput failed");
        return input;
    }
    int OutputLongSide() override {
        calls.append("OutputLongSide");
        return longSide_;
    }
    void SaveOutput(const std::shared_ptr<VLImageBuffer>& output, VLResult result,
                    QString& errors) override {
        calls.append(QStringLiteral("SaveOutput %1").arg(result.Value()));
        RenderAndSaveToDiskDelegate::SaveOutput(output, result, errors);
    }
    void ShowErrors(const QString& errors) override { report = errors; }

    QStringList calls;
    QString report;

private:
    bool overlap_;
    int longSide_;
};

// What a run left: its result, the delegate's calls and report, and every file's bytes.
struct Outcome {
    VLResult result = VLResult::kError;
    QStringList calls;
    QString report;
    QList<int> saved;
    QMap<QString, QByteArray> files;
};

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The open descriptors of this process that name path.
int OpenDescriptorsOn(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files)) {
        if (fd.symLinkTarget() == target) {
            ++count;
        }
    }
    return count;
}

class OverlappedRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The smallest regions, so that photographs of a few megapixels have several.
        Preferences().SetFavorSpeedFactor(0);
        SetFilterPipelineFactory(&FixedSeedPipelines);
        context_ = CreateGeneralFilter(&adapter_, 0);
        ASSERT_NE(context_, nullptr);
        SetUsageReporter(&reporter_);
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override {
        SetUsageReporter(nullptr);
        DestroyGeneralFilter(context_);
        InstallEmulsorPipelines();
        Preferences().SetFavorSpeedFactor(50);
    }

    QString WriteScene(const QString& name, int width, int height, int bytesPerSample) {
        const QString path = source_.path() + "/" + name;
        QString error;
        EXPECT_TRUE(WriteSampleImage(path, *MakeSampleScene(width, height, bytesPerSample, 0.04),
                                     MakeTestProfile(), 300.0, &error))
            << error.toStdString();
        return path;
    }

    // Runs the files (copied afresh from the sources) with one setting each, overlapped or
    // whole; `prepare` may change the copies first.
    Outcome Run(const QStringList& sources, const ParameterSet& set, bool overlap,
                ProgressAbortDelegate* inner = nullptr, int longSide = 0,
                const std::function<void(RecordingDelegate&)>& during = {}) {
        QStringList paths;
        for (const QString& sourcePath : sources) {
            const QString path = dir_.path() + "/" + QFileInfo(sourcePath).fileName();
            QFile::remove(path);
            EXPECT_TRUE(QFile::copy(sourcePath, path));
            paths.append(path);
        }
        adapter_.RemoveFiles(adapter_.FileIds());
        adapter_.AddFiles(paths);
        for (const int id : adapter_.FileIds()) {
            adapter_.SetFileParameters(id, set);
        }
        RecordingDelegate delegate(inner, overlap, longSide);
        Renderer renderer;
        Outcome outcome;
        outcome.result = renderer.RenderFiles(&delegate, adapter_.FileIds());
        if (during) {
            during(delegate);
        }
        outcome.calls = delegate.calls;
        outcome.report = delegate.report;
        outcome.saved = delegate.SavedFileIndexes();
        for (const QFileInfo& file : QDir(dir_.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
            outcome.files.insert(file.fileName(), Contents(file.filePath()));
        }
        return outcome;
    }

    // Both paths over the same files; they must agree in everything (the delegate's calls
    // too, unless a file's pixels turn out damaged only after its LoadInput).
    Outcome RunBoth(const QStringList& sources, const ParameterSet& set, int longSide = 0,
                    Outcome* wholeOutcome = nullptr) {
        const Outcome whole = Run(sources, set, false, nullptr, longSide);
        GeneralFilter::ResetForeignThreadCalls();
        const Outcome overlapped = Run(sources, set, true, nullptr, longSide);
        EXPECT_EQ(GeneralFilter::ForeignThreadCalls(), 0) << "a decode or encode thread reached "
                                                             "the filter context";
        EXPECT_EQ(overlapped.result, whole.result);
        if (wholeOutcome != nullptr) {
            *wholeOutcome = whole;
        } else {
            EXPECT_EQ(overlapped.calls, whole.calls);
        }
        EXPECT_EQ(overlapped.report, whole.report);
        EXPECT_EQ(overlapped.saved, whole.saved);
        EXPECT_EQ(overlapped.files.keys(), whole.files.keys()) << "a temporary was left behind";
        for (const QString& name : whole.files.keys()) {
            EXPECT_TRUE(overlapped.files.value(name) == whole.files.value(name))
                << name.toStdString() << " differs between the two paths";
        }
        return overlapped;
    }

    static ParameterSet Preset(const QString& category, const QString& name) {
        ParameterSet set;
        CreateFilter(0)->FillDefaultParameters(set);
        const QString path =
            QStringLiteral(EMULSOR_BINARY_DIR "/share/Velmora/Emulsor 5/Emulsor/") +
            MainPresetFileName(category, name);
        EXPECT_TRUE(ReadSettingFile(path, set)) << path.toStdString();
        return set;
    }

    QTemporaryDir source_;
    QTemporaryDir dir_;
    StandaloneHostAdapter adapter_;
    IGeneralFilter* context_ = nullptr;
    SilentReporter reporter_;
};

// One main preset of every film family of the catalogue, on an 8-bit JPEG and a 16-bit TIFF.
TEST_F(OverlappedRenderTest, EveryFactoryFamilyWritesTheSameFilesOnBothPaths) {
    FactoryTables tables;
    QString error;
    ASSERT_TRUE(LoadFactoryTables(EMULSOR_SOURCE_DIR "/content", tables, error))
        << error.toStdString();
    const QStringList files = {WriteScene("a.jpg", 150, 100, 1), WriteScene("b.tif", 100, 150, 2)};
    QSet<QString> families;
    for (const MainPreset& preset : tables.mainPresets) {
        if (families.contains(preset.family)) {
            continue;
        }
        families.insert(preset.family);
        SCOPED_TRACE((preset.category + "|" + preset.name).toStdString());
        const Outcome outcome = RunBoth(files, Preset(preset.category, preset.name));
        EXPECT_EQ(outcome.result, VLResult::kSuccess);
        EXPECT_EQ(outcome.saved, QList<int>({0, 1}));
    }
    EXPECT_GT(families.size(), 20);
}

// Photographs of several regions, so that regions start before the whole input is decoded and
// rows are encoded before the last region is done; in both film modes and depths.
TEST_F(OverlappedRenderTest, ManyRegionsWriteTheSameFilesOnBothPaths) {
    const QStringList files = {WriteScene("large.jpg", 2600, 1900, 1),
                               WriteScene("large.tif", 1900, 2600, 2)};
    for (const auto& [category, name] :
         {std::pair{"Color Negative", "Harbor 400"},
          std::pair{"Black & White Classic", "Silver 400 Vignette"}}) {
        SCOPED_TRACE(name);
        const Outcome outcome = RunBoth(files, Preset(category, name));
        EXPECT_EQ(outcome.result, VLResult::kSuccess);
        EXPECT_EQ(outcome.saved, QList<int>({0, 1}));
    }
}

// The fallbacks to the whole-image path: an input stored with orientation 6 is turned upright
// on load, and an output long side resizes the whole input first.
TEST_F(OverlappedRenderTest, TurnedInputsAndOutputLongSidesRenderAsWhole) {
    const QString turned = WriteScene("turned.tif", 1400, 900, 2);
    {
        TIFF* t = TIFFOpen(QFile::encodeName(turned).constData(), "r+");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t{6});
        TIFFRewriteDirectory(t);
        TIFFClose(t);
    }
    const QString plain = WriteScene("plain.jpg", 1600, 1000, 1);
    const ParameterSet set = Preset("Color Negative", "Harbor 400");

    RunBoth({turned, plain}, set);
    ImageIO io;
    io.Load(dir_.path() + "/turned.tif");
    EXPECT_EQ(io.image->bounds, PixelRect(0, 0, 900, 1400)) << "saved upright";
    EXPECT_EQ(io.orientation, 1);

    const Outcome resized = RunBoth({turned, plain}, set, 800);
    EXPECT_EQ(resized.calls, QStringList({"BeginFile 0 turned.tif", "LoadInput", "OutputLongSide",
                                          "SaveOutput 0", "BeginFile 1 plain.jpg", "LoadInput",
                                          "OutputLongSide", "SaveOutput 0"}));
    io.Load(dir_.path() + "/plain.jpg");
    EXPECT_EQ(io.image->bounds, PixelRect(0, 0, 800, 500));
}

// A later file whose pixel data ends early (its header is sound, so its decode starts while the
// file before it renders): it is reported as a file that cannot be loaded, gets no save and is
// left as it was; the files before it are written.
TEST_F(OverlappedRenderTest, ALaterFileWithDamagedPixelsFailsAsALoad) {
    const QString first = WriteScene("first.jpg", 1800, 1400, 1);
    const QString second = WriteScene("second.tif", 1200, 900, 2);
    const QString damaged = WriteScene("damaged.jpg", 1800, 1400, 1);
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() * 3 / 5));
    }
    {
        // The fixture: a sound header over pixels that end early.
        ImageIO io;
        EXPECT_TRUE(io.LoadHeader(damaged));
        EXPECT_THROW(io.LoadPixels(nullptr), ImageIOException);
    }
    const QString last = WriteScene("last.jpg", 300, 200, 1);
    Outcome whole;
    const Outcome outcome =
        RunBoth({first, second, damaged, last}, Preset("Color Negative", "Harbor 400"), 0, &whole);
    EXPECT_EQ(outcome.result, VLResult::kError);
    EXPECT_EQ(outcome.saved, QList<int>({0, 1, 3}));
    // Loaded whole, the damage shows in LoadInput; decoded beside the render, once the decode
    // ends. Either way the file gets no save and the next file follows.
    const QStringList wholeCalls = {"BeginFile 2 damaged.jpg", "LoadInput failed",
                                    "BeginFile 3 last.jpg"};
    const QStringList overlappedCalls = {"BeginFile 2 damaged.jpg", "LoadInput", "OutputLongSide",
                                         "BeginFile 3 last.jpg"};
    EXPECT_EQ(whole.calls.mid(8, 3), wholeCalls) << whole.calls.join(", ").toStdString();
    EXPECT_EQ(outcome.calls.mid(8, 4), overlappedCalls) << outcome.calls.join(", ").toStdString();
    EXPECT_EQ(outcome.calls.filter("SaveOutput").size(), 3);
    EXPECT_TRUE(outcome.report.startsWith("Unable to load '" + dir_.path() + "/damaged.jpg': "))
        << outcome.report.toStdString();
    EXPECT_EQ(outcome.files.value("damaged.jpg"), Contents(damaged)) << "a damaged file is kept";
}

// A cancel while the first file renders and the second is already being decoded: the second
// file's decode is dropped with the run (its file is no longer open once the run returns), and
// neither it nor the third gets a call; no file changes and nothing is left behind.
TEST_F(OverlappedRenderTest, ACancelDropsTheFileReadAhead) {
    const QStringList files = {WriteScene("one.jpg", 2200, 1600, 1),
                               WriteScene("two.tif", 2200, 1600, 2),
                               WriteScene("three.jpg", 400, 300, 1)};
    for (const bool overlap : {false, true}) {
        SCOPED_TRACE(overlap ? "overlapped" : "whole");
        Progress progress;
        progress.abortAt = dir_.path() + "/one.jpg";
        int stillOpen = -1;
        const Outcome outcome = Run(
            files, Preset("Black & White Classic", "Silver 400 Vignette"), overlap, &progress, 0,
            [&](RecordingDelegate&) { stillOpen = OpenDescriptorsOn(dir_.path() + "/two.tif"); });
        EXPECT_EQ(outcome.result, VLResult::kAborted);
        EXPECT_EQ(outcome.calls, QStringList({"BeginFile 0 one.jpg", "LoadInput", "OutputLongSide",
                                              "SaveOutput 1"}));
        EXPECT_EQ(progress.started, QStringList({dir_.path() + "/one.jpg"}));
        EXPECT_EQ(stillOpen, 0) << "the file read ahead is still open";
        EXPECT_EQ(outcome.files.size(), 3) << "a temporary was left behind";
        for (const QString& file : files) {
            const QString name = QFileInfo(file).fileName();
            EXPECT_TRUE(outcome.files.value(name) == Contents(file)) << name.toStdString();
        }
    }
}

}  // namespace
