// The file renderer and its disk delegate, in process: output paths, a run
// with a broken file in the middle, an empty run, the usage values of each
// file, the pixels that empty, partial and unusable sets give, and a mask.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include "AppTestSupport.h"
#include "app/MessageBoxPrompt.h"
#include "app/StandAloneProgressAbort.h"
#include "app/StandaloneHostAdapter.h"
#include "imaging/io/ImageIO.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/SettingFile.h"
#include "render/Renderer.h"
#include "system/UsageReport.h"
#include "tools/SampleFiles.h"

namespace {

TEST(OutputPathForFolder, FolderSuffixAndCompleteSuffix) {
    struct Case {
        const char* folder;
        const char* suffix;
        const char* expected;
    };
    const Case cases[] = {
        {"/out", "_x", "/out/photo_x.final.tif"},
        {"/out/", "_x", "/out/photo_x.final.tif"},
        {"", "_x", "/in/photo_x.final.tif"},
        {"", "", "/in/photo.final.tif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputPathForFolder("/in/photo.final.tif", c.folder, c.suffix), c.expected)
            << c.folder << "|" << c.suffix;
    }
}

// Counts the delegate's calls and keeps the error report.
class CountingDelegate : public RenderAndSaveToDiskDelegate {
public:
    CountingDelegate() : RenderAndSaveToDiskDelegate(nullptr, QString(), QString()) {}
    bool BeginBatch(const QStringList& paths) override {
        ++batches;
        return RenderAndSaveToDiskDelegate::BeginBatch(paths);
    }
    void SaveOutput(const std::shared_ptr<VLImageBuffer>& output, VLResult result,
                    QString& errors) override {
        ++saves;
        RenderAndSaveToDiskDelegate::SaveOutput(output, result, errors);
    }
    void ShowErrors(const QString& errors) override {
        ++reports;
        report = errors;
    }
    int batches = 0;
    int saves = 0;
    int reports = 0;
    QString report;
};

class RecordingReporter : public UsageReporter {
public:
    void AddEventValue(const QString& event, const QString& key, const QString& value) override {
        if (event == "FinalRender") {
            values.append(key + "=" + value);
        }
    }
    void WriteSessionReport() override {}
    QStringList values;
};

// The standalone source, able to report a selection mask: the left half of
// the render rectangle selected, the right half not, or a read that fails.
class MaskingAdapter : public StandaloneHostAdapter {
public:
    enum class Mask { kNone, kLeftHalf, kUnreadable, kOutOfMemory };
    Mask mask = Mask::kNone;

    bool HasMask() override { return mask != Mask::kNone; }
    VLResult ReadMask(const PixelRect& region, VLImageBuffer& out) override {
        ++maskReads;
        if (mask == Mask::kUnreadable) {
            return VLResult::kError;
        }
        if (mask == Mask::kOutOfMemory) {
            throw std::bad_alloc();
        }
        const int full = out.bytesPerSample == 1 ? 255 : 32768;
        for (int y = region.top; y < region.bottom; ++y) {
            for (int x = region.left; x < region.right; ++x) {
                const int value = x < (region.left + region.right) / 2 ? full : 0;
                if (out.bytesPerSample == 1) {
                    *out.PixelAddress(x, y) = static_cast<unsigned char>(value);
                } else {
                    *reinterpret_cast<unsigned short*>(out.PixelAddress(x, y)) =
                        static_cast<unsigned short>(value);
                }
            }
        }
        return VLResult::kSuccess;
    }
    int maskReads = 0;
};

// One sample of a loaded image.
int SampleAt(const VLImageBuffer& image, int x, int y, int c) {
    const unsigned char* pixel = image.PixelAddress(x, y);
    return image.bytesPerSample == 1 ? pixel[c] : reinterpret_cast<const unsigned short*>(pixel)[c];
}

struct Look {
    double meanDifference = 0;  // from the source, over every sample
    double meanLevel = 0;       // over every sample, 0..1
    int maxChroma = 0;          // the widest spread of a pixel's three samples
};

// How `image` looks next to `source` over the columns [left, right).
Look Compare(const VLImageBuffer& image, const VLImageBuffer& source, int left, int right) {
    Look look;
    const double full = image.bytesPerSample == 1 ? 255.0 : 32768.0;
    int64_t count = 0;
    for (int y = image.bounds.top; y < image.bounds.bottom; ++y) {
        for (int x = left; x < right; ++x) {
            int low = INT32_MAX;
            int high = 0;
            for (int c = 0; c < 3; ++c) {
                const int value = SampleAt(image, x, y, c);
                look.meanDifference += std::abs(value - SampleAt(source, x, y, c)) / full;
                look.meanLevel += value / full;
                low = std::min(low, value);
                high = std::max(high, value);
                ++count;
            }
            look.maxChroma = std::max(look.maxChroma, high - low);
        }
    }
    look.meanDifference /= static_cast<double>(count);
    look.meanLevel /= static_cast<double>(count);
    return look;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = CreateGeneralFilter(&adapter_, 0);
        ASSERT_NE(context_, nullptr);
        SetUsageReporter(&reporter_);
    }
    void TearDown() override {
        SetUsageReporter(nullptr);
        DestroyGeneralFilter(context_);
    }

    QString Write(const QString& name, int bytesPerSample) {
        const QString path = dir_.path() + "/" + name;
        QString error;
        EXPECT_TRUE(WriteSampleImage(path, *MakeSampleScene(48, 32, bytesPerSample), QByteArray(),
                                     72.0, &error));
        return path;
    }

    static QByteArray Contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static std::shared_ptr<VLImageBuffer> Load(const QString& path) {
        ImageIO io;
        io.Load(path);
        return io.image;
    }

    // The sets of the open files, each with `values` over the given base.
    void GiveEveryFile(const ParameterSet& base,
                       std::initializer_list<std::pair<int, QVariant>> values) {
        ParameterSet set = base;
        for (const auto& [key, value] : values) {
            set.insert(key, value);
        }
        for (const int id : adapter_.FileIds()) {
            adapter_.SetFileParameters(id, set);
        }
    }

    QTemporaryDir dir_;
    MaskingAdapter adapter_;
    IGeneralFilter* context_ = nullptr;
    RecordingReporter reporter_;
};

TEST_F(RendererTest, ABrokenFileInTheMiddleIsReportedAndTheOthersAreSaved) {
    const QString first = Write("first.jpg", 1);
    const QString broken = dir_.path() + "/broken.tif";
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("II*\0garbage", 11);
    }
    const QString third = Write("third.tif", 2);
    adapter_.AddFiles({first, broken, third});
    ParameterSet set = EmptySettingsRecord();
    context_->GetParameters(set);
    set.insert(Key::SEls, QVariantMap{{"en-us", "Warm/Light"}});
    for (const int id : adapter_.FileIds()) {
        adapter_.SetFileParameters(id, set);
    }
    const QByteArray brokenBefore = Contents(broken);

    CountingDelegate delegate;
    Renderer renderer;
    const VLResult result = renderer.RenderFiles(&delegate, adapter_.FileIds());
    EXPECT_EQ(result, VLResult::kError) << "the run reports the failed file";
    EXPECT_EQ(delegate.batches, 1);
    EXPECT_EQ(delegate.saves, 2);
    EXPECT_EQ(delegate.reports, 1);
    EXPECT_TRUE(delegate.HadErrors());
    EXPECT_TRUE(delegate.report.startsWith("Unable to load '" + broken + "': "))
        << delegate.report.toStdString();
    EXPECT_EQ(delegate.report.count('\n'), 1);
    EXPECT_EQ(Contents(broken), brokenBefore);
    EXPECT_EQ(delegate.LastOutputPath(), third);

    // One usage event per rendered file, with the setting's name escaped.
    EXPECT_EQ(reporter_.values.count("Result=0"), 2);
    EXPECT_TRUE(reporter_.values.contains("Setting=Warm-5-Light"))
        << reporter_.values.join(", ").toStdString();
    EXPECT_TRUE(reporter_.values.contains("Area=48x32"));
    EXPECT_TRUE(reporter_.values.contains("ColorDepth=16"));
    EXPECT_EQ(reporter_.values.count("SettingType=FactorySetting"), 4);
}

// Files opened without a setting carry an empty set, and a set may lack keys:
// the render takes the registered defaults for whatever is missing, so the
// neutral setting gives the photograph back, and a set holding only the black
// and white mode gives its gray conversion, never a black picture.
TEST_F(RendererTest, EmptyAndPartialSetsRenderWithTheDefaults) {
    QString a = Write("a.tif", 1);
    QString b = Write("b.tif", 2);
    const auto sourceA = Load(a);
    const auto sourceB = Load(b);
    struct Case {
        const char* what;
        ParameterSet set;
        bool gray;
    };
    ParameterSet blackAndWhite;
    blackAndWhite.insert(Key::FiMO, Code::m7bw);
    const Case cases[] = {
        {"empty set", ParameterSet(), false},
        {"empty settings record", EmptySettingsRecord(), false},
        {"black and white mode only", blackAndWhite, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a = Write("a.tif", 1);
        b = Write("b.tif", 2);
        adapter_.RemoveFiles(adapter_.FileIds());
        adapter_.AddFiles({a, b});
        GiveEveryFile(c.set, {});
        CountingDelegate delegate;
        Renderer renderer;
        EXPECT_EQ(renderer.RenderFiles(&delegate, adapter_.FileIds()), VLResult::kSuccess);
        EXPECT_EQ(delegate.saves, 2);
        EXPECT_TRUE(delegate.report.isEmpty()) << delegate.report.toStdString();
        for (const auto& [path, source] : {std::pair{a, sourceA}, std::pair{b, sourceB}}) {
            const auto output = Load(path);
            ASSERT_TRUE(output);
            const Look look = Compare(*output, *source, 0, output->bounds.right);
            EXPECT_GT(look.meanLevel, 0.2) << "not black";
            if (c.gray) {
                EXPECT_LE(look.maxChroma, output->bytesPerSample == 1 ? 1 : 128);
                EXPECT_GT(look.meanDifference, 0.01);
            } else {
                EXPECT_LT(look.meanDifference, 0.01) << "the neutral setting keeps the picture";
            }
        }
    }
}

// A set whose filter mode no stage renders fails its file with a message and
// leaves the file as it was; the other files of the run still render.
TEST_F(RendererTest, AnUnknownFilterModeFailsThatFileAndWritesNothing) {
    const QString bad = Write("bad.jpg", 1);
    const QString good = Write("good.tif", 1);
    adapter_.AddFiles({bad, good});
    const QList<int> ids = adapter_.FileIds();
    ParameterSet unknown;
    unknown.insert(Key::FiMO, ParameterKey("zzzz"));
    adapter_.SetFileParameters(ids.at(0), unknown);
    ParameterSet gray;
    gray.insert(Key::FiMO, Code::m7bw);
    adapter_.SetFileParameters(ids.at(1), gray);
    const QByteArray before = Contents(bad);
    const auto goodSource = Load(good);

    CountingDelegate delegate;
    Renderer renderer;
    EXPECT_EQ(renderer.RenderFiles(&delegate, ids), VLResult::kError);
    EXPECT_EQ(Contents(bad), before);
    EXPECT_TRUE(delegate.report.startsWith("Unable to render '" + bad + "': "))
        << delegate.report.toStdString();
    EXPECT_EQ(delegate.report.count('\n'), 1);
    const auto output = Load(good);
    ASSERT_TRUE(output);
    EXPECT_LE(Compare(*output, *goodSource, 0, output->bounds.right).maxChroma, 1);
}

// The spread of every sample of an image around its mean, 0..1.
double Deviation(const VLImageBuffer& image) {
    const double full = image.bytesPerSample == 1 ? 255.0 : 32768.0;
    double sum = 0;
    double squares = 0;
    int64_t count = 0;
    for (int y = image.bounds.top; y < image.bounds.bottom; ++y) {
        for (int x = image.bounds.left; x < image.bounds.right; ++x) {
            for (int c = 0; c < 3; ++c) {
                const double v = SampleAt(image, x, y, c) / full;
                sum += v;
                squares += v * v;
                ++count;
            }
        }
    }
    const double mean = sum / static_cast<double>(count);
    return std::sqrt(std::max(0.0, squares / static_cast<double>(count) - mean * mean));
}

// Every number of a setting file at the ends of the doubles, and at NaN and infinity, each in a
// setting of its own read by the setting reader: every file is rendered into a photograph, or
// refused with a message and left as it was; none becomes a blank picture.
TEST_F(RendererTest, EveryNumberOfASettingAtAnyExtremeGivesAPhotographOrARefusal) {
    const double extremes[] = {1e308, -1e308, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
    ParameterSet defaults = EmptySettingsRecord();
    GeneralFilter::Instance()->GetFilter()->FillDefaultParameters(defaults);
    defaults.insert(Key::SEls, QVariantMap{{"en-us", "Extreme"}});
    QStringList keys;
    QStringList paths;
    QList<ParameterSet> sets;
    const auto& definitions = ParameterRegistry::Instance().Definitions();
    for (auto it = definitions.cbegin(); it != definitions.cend(); ++it) {
        if ((it->type != QMetaType::Int && it->type != QMetaType::Double) ||
            !ParameterRegistry::Instance().IsStored(it.key())) {
            continue;
        }
        for (const double extreme : extremes) {
            const QString name = QStringLiteral("%1_%2")
                                     .arg(ParameterKeyText(it.key()))
                                     .arg(QString::number(extreme).replace('-', 'm'));
            ParameterSet written = defaults;
            written.insert(it.key(), extreme);
            const QString setting = dir_.path() + "/" + name + ".f1s";
            ASSERT_TRUE(SaveSettingFile(setting, written, "Emulsor"));
            ParameterSet read = EmptySettingsRecord();
            ReadSettingFile(setting, read);
            keys.append(name);
            paths.append(Write(name + ".jpg", 1));
            sets.append(read);
        }
    }
    ASSERT_GT(keys.size(), 200);
    adapter_.AddFiles(paths);
    const QList<int> ids = adapter_.FileIds();
    ASSERT_EQ(ids.size(), paths.size());
    std::vector<QByteArray> before;
    for (int i = 0; i < ids.size(); ++i) {
        adapter_.SetFileParameters(ids.at(i), sets.at(i));
        before.push_back(Contents(paths.at(i)));
    }

    CountingDelegate delegate;
    Renderer renderer;
    renderer.RenderFiles(&delegate, ids);
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(keys.at(i).toStdString());
        if (Contents(paths.at(i)) == before.at(i)) {
            EXPECT_TRUE(delegate.report.contains("'" + paths.at(i) + "'"))
                << "left as it was without a word";
            continue;
        }
        const auto output = Load(paths.at(i));
        ASSERT_TRUE(output);
        EXPECT_GT(Deviation(*output), 0.01);
    }
}

// A TIFF of several pages that a render would replace by its first is refused with a message
// that names it, and stays as it was; the other files are saved.
TEST_F(RendererTest, AMultiPageTiffIsRefusedAndKeptWhole) {
    const QString many = dir_.path() + "/many.tif";
    QString error;
    ASSERT_TRUE(WriteMultiPageTiff(many, 10, 40, 30, &error)) << error.toStdString();
    const QString single = Write("single.tif", 1);
    adapter_.AddFiles({many, single});
    GiveEveryFile(EmptySettingsRecord(), {{Key::CFfd, 60}});
    const QByteArray manyBefore = Contents(many);
    const QByteArray singleBefore = Contents(single);

    CountingDelegate delegate;
    Renderer renderer;
    EXPECT_EQ(renderer.RenderFiles(&delegate, adapter_.FileIds()), VLResult::kError);
    EXPECT_TRUE(
        delegate.report.startsWith("Unable to save '" + many + "': The file holds 10 pages"))
        << delegate.report.toStdString();
    EXPECT_EQ(Contents(many), manyBefore);
    EXPECT_EQ(CountTiffPages(many), 10);
    EXPECT_NE(Contents(single), singleBefore);
    EXPECT_EQ(delegate.SavedFileIndexes(), QList<int>{1});
}

// A load that cannot start the thread its pixels would be decoded on (memory for its stack is
// gone) decodes them on the calling thread: the file is not reported as broken.
TEST_F(RendererTest, ALoadWithoutAThreadToSpareStillReadsTheFile) {
    const QString path = Write("tight.jpg", 1);
    adapter_.AddFiles({path});
    RenderAndSaveToDiskDelegate delegate(nullptr, QString(), QString());
    ASSERT_TRUE(delegate.BeginBatch({path}));
    delegate.BeginFile(0, path, EmptySettingsRecord());
    // Address space for the decode's small buffers, but not for a thread's stack.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    long long size = 0;
    {
        QFile status("/proc/self/statm");
        ASSERT_TRUE(status.open(QIODevice::ReadOnly));
        size = status.readAll().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
    }
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(size + (4 << 20));
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    QString errors;
    ::PixelLayout layout(::PixelLayout::kModeUnspecified, 0, false, 1, 1);
    PixelRect sourceRect;
    PixelRect imageRect;
    PixelRect renderRect;
    std::shared_ptr<VLImageBuffer> input =
        delegate.LoadInput(errors, layout, sourceRect, imageRect, renderRect);
    OverlappedFiles* overlap = delegate.Overlapped();
    const bool finished = overlap == nullptr || overlap->FinishInput(errors, false);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_NE(overlap, nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    EXPECT_TRUE(finished);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->bounds, PixelRect(0, 0, 48, 32));
}

// A mask the image source reports is read over the render rectangle in the
// render's depth and limits the render: the selected half turns gray, the
// other half keeps the photograph. A mask that cannot be read fails the file,
// and the report names the file and why.
TEST_F(RendererTest, AReportedMaskLimitsTheRenderAndAFailedReadFailsTheFile) {
    for (const int bytes : {1, 2}) {
        SCOPED_TRACE(bytes);
        const QString path = Write(bytes == 1 ? "masked.tif" : "masked16.tif", bytes);
        const auto source = Load(path);
        adapter_.RemoveFiles(adapter_.FileIds());
        adapter_.AddFiles({path});
        GiveEveryFile(EmptySettingsRecord(), {{Key::FiMO, Code::m7bw}});

        const QByteArray before = Contents(path);
        for (const auto& [failure, cause] :
             {std::pair{MaskingAdapter::Mask::kUnreadable, "An error occurred while rendering."},
              std::pair{MaskingAdapter::Mask::kOutOfMemory, "Ran out of memory."}}) {
            adapter_.mask = failure;
            CountingDelegate delegate;
            Renderer renderer;
            EXPECT_NE(renderer.RenderFiles(&delegate, adapter_.FileIds()), VLResult::kSuccess);
            EXPECT_EQ(Contents(path), before);
            EXPECT_EQ(delegate.report,
                      QStringLiteral("Unable to render '%1': %2\n").arg(path, cause));
        }

        adapter_.mask = MaskingAdapter::Mask::kLeftHalf;
        adapter_.maskReads = 0;
        CountingDelegate delegate;
        Renderer renderer;
        EXPECT_EQ(renderer.RenderFiles(&delegate, adapter_.FileIds()), VLResult::kSuccess);
        EXPECT_EQ(adapter_.maskReads, 1);
        const auto output = Load(path);
        ASSERT_TRUE(output);
        const int half = output->bounds.right / 2;
        const Look selected = Compare(*output, *source, 0, half);
        const Look kept = Compare(*output, *source, half, output->bounds.right);
        EXPECT_LE(selected.maxChroma, bytes == 1 ? 1 : 128);
        EXPECT_GT(selected.meanDifference, 0.01);
        EXPECT_EQ(kept.meanDifference, 0.0);
    }
    adapter_.mask = MaskingAdapter::Mask::kNone;
}

TEST_F(RendererTest, AnEmptyListOnlyBeginsAndReports) {
    CountingDelegate delegate;
    Renderer renderer;
    EXPECT_EQ(renderer.RenderFiles(&delegate, {}), VLResult::kError);
    EXPECT_EQ(delegate.batches, 1);
    EXPECT_EQ(delegate.saves, 0);
    EXPECT_EQ(delegate.reports, 1);
}

TEST_F(RendererTest, TheErrorReportGoesThroughThePrompt) {
    ScopedRecordingPrompt prompt;
    RenderAndSaveToDiskDelegate delegate(nullptr, QString(), QString());
    delegate.ShowErrors(QString());
    EXPECT_TRUE(prompt->entries.isEmpty());
    delegate.ShowErrors("Unable to load 'x'\n");
    ASSERT_EQ(prompt->entries.size(), 1);
    EXPECT_EQ(prompt->entries.first().request.style, UserPrompt::Style::kTextReport);
    EXPECT_EQ(prompt->entries.first().request.title, "Emulsor");
}

// The report reads as every other box does: its text first, and below it its one button, at the
// right.
TEST_F(RendererTest, TheErrorReportShowsItsTextAndBelowItItsButtonAtTheRight) {
    QDialog dialog;
    auto* text = new QTextEdit;
    text->setPlainText("Unable to load 'x'\nUnable to load 'y'\n");
    bool looked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* ok = dialog.findChild<QPushButton*>("OKButton");
        if (!dialog.isVisible() || ok == nullptr || !ok->isVisible()) {
            return;
        }
        poll.stop();
        const QRect textBox(text->mapTo(&dialog, QPoint(0, 0)), text->size());
        const QRect button(ok->mapTo(&dialog, QPoint(0, 0)), ok->size());
        EXPECT_GT(button.top(), textBox.bottom());
        EXPECT_NEAR(button.right(), textBox.right(), 1);
        EXPECT_LT(button.width(), textBox.width() / 2);
        EXPECT_GE(text->width(), 450);
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(ok->text(), "OK");
        looked = true;
        ok->click();
    });
    poll.start(10);
    RunReportDialog(dialog, text, "OK");
    EXPECT_TRUE(looked);
}

}  // namespace

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ++paints == 1 && onFirstPaint) {
            onFirstPaint();
        }
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
    std::function<void()> onFirstPaint;
};

TEST_F(RendererTest, TheProgressDialogPaintsDuringARenderAndItsCancelEndsIt) {
    const QString path = dir_.path() + "/large.tif";
    {
        QString error;
        ASSERT_TRUE(
            WriteSampleImage(path, *MakeSampleScene(3000, 2000, 1), QByteArray(), 72.0, &error));
    }
    const QByteArray before = Contents(path);
    adapter_.AddFiles({path});
    ParameterSet set = EmptySettingsRecord();
    context_->GetParameters(set);
    adapter_.SetFileParameters(adapter_.FileIds().first(), set);

    StandAloneProgressAbort dialog(false, nullptr);
    PaintCounter counter;
    dialog.installEventFilter(&counter);
    dialog.show();
    auto* cancel = dialog.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    // Nothing turns the events between the show and the render, so the first paint comes while
    // the render turns them: Cancel is pressed right there, whenever in the render that is.
    bool visibleDuringRender = false;
    int paintsBeforeCancel = 0;
    counter.onFirstPaint = [&] {
        visibleDuringRender = dialog.isVisible();
        paintsBeforeCancel = counter.paints;
        QTest::mouseClick(cancel, Qt::LeftButton);
    };

    RenderAndSaveToDiskDelegate delegate(&dialog, QString(), QString());
    Renderer renderer;
    const VLResult result = renderer.RenderFiles(&delegate, adapter_.FileIds());
    counter.onFirstPaint = nullptr;
    EXPECT_TRUE(dialog.grab().save(dir_.path() + "/progress-dialog.png"));
    EXPECT_TRUE(visibleDuringRender);
    EXPECT_GT(paintsBeforeCancel, 0) << "the dialog was never painted during the render";
    EXPECT_TRUE(dialog.IsAborted());
    EXPECT_EQ(result, VLResult::kAborted);
    EXPECT_EQ(Contents(path), before) << "a cancelled file is not written";
}

// The progress dialog as a run leaves it at each of its calls: the file label and bar, and the
// "Image n of m" label.
class RecordingProgress : public StandAloneProgressAbort {
public:
    RecordingProgress() : StandAloneProgressAbort(true, nullptr) {}
    void SetProgress(double fraction, QString text) override {
        StandAloneProgressAbort::SetProgress(fraction, text);
        Record();
    }
    void SetImageIndex(int index, int count) override {
        StandAloneProgressAbort::SetImageIndex(index, count);
        Record();
    }
    struct State {
        QString file;
        int bar = 0;
        QString image;
    };
    QList<State> states;

private:
    void Record() {
        states.append({FileLabel()->text(), FileBar()->value(), OverallLabel()->text()});
    }
};

// While a file renders, the dialog names that file beside "Image n of m", and its bar runs from 0
// to the end, for small files too.
TEST_F(RendererTest, TheProgressDialogFollowsTheFileBeingRendered) {
    const QStringList paths = {Write("f0.tif", 1), Write("f1.jpg", 1), Write("f2.tif", 2)};
    adapter_.AddFiles(paths);
    GiveEveryFile(EmptySettingsRecord(), {{Key::FiMO, Code::m7bw}});
    RecordingProgress dialog;
    dialog.resize(600, 200);
    dialog.show();
    RenderAndSaveToDiskDelegate delegate(&dialog, QString(), QString());
    Renderer renderer;
    ASSERT_EQ(renderer.RenderFiles(&delegate, adapter_.FileIds()), VLResult::kSuccess);
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        const QString image = QStringLiteral("Image %1 of 3").arg(i + 1);
        QList<RecordingProgress::State> shown;
        for (const RecordingProgress::State& state : dialog.states) {
            if (state.image == image) {
                shown.append(state);
            }
        }
        const QString name = QFileInfo(paths.at(i)).fileName();
        // The count moves on as the previous file is saved; from the file's start on, the
        // label names it.
        qsizetype start = 0;
        while (start < shown.size() && !shown.at(start).file.endsWith(name)) {
            ++start;
        }
        ASSERT_LT(start, shown.size()) << "the file is never named";
        EXPECT_LE(start, 2);
        for (qsizetype k = start; k < shown.size(); ++k) {
            EXPECT_TRUE(shown.at(k).file.endsWith(name)) << shown.at(k).file.toStdString();
        }
        EXPECT_EQ(shown.at(start).bar, 0);
        EXPECT_EQ(shown.last().bar, 100);
    }
}

// Two copies of one photograph in one run: the grain is seeded with the image source's current
// file for every file of the run, and no stage task reaches the filter context.
TEST_F(RendererTest, EveryFileOfARunTakesTheGrainOfTheCurrentFile) {
    const QString a = Write("a.tif", 1);
    const QString b = Write("b.tif", 1);
    adapter_.AddFiles({a, b});
    ParameterSet set = EmptySettingsRecord();
    context_->GetParameters(set);
    GiveEveryFile(set, {{Key::CGst, 80.0}});

    GeneralFilter::ResetForeignThreadCalls();
    CountingDelegate delegate;
    Renderer renderer;
    ASSERT_EQ(renderer.RenderFiles(&delegate, adapter_.FileIds()), VLResult::kSuccess);
    EXPECT_EQ(GeneralFilter::ForeignThreadCalls(), 0);
    const auto renderedA = Load(a);
    const auto renderedB = Load(b);
    ASSERT_TRUE(renderedA && renderedB);
    const PixelRect& bounds = renderedA->bounds;
    const size_t rowBytes = static_cast<size_t>(bounds.Width()) * renderedA->pixelBytes;
    int differingRows = 0;
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        differingRows += std::memcmp(renderedA->PixelAddress(bounds.left, y),
                                     renderedB->PixelAddress(bounds.left, y), rowBytes) != 0;
    }
    EXPECT_EQ(differingRows, 0);
}
