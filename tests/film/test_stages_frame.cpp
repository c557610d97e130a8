// The main-stage task frame run stage by stage on a hand-made context: curve lookups applied to
// working images, the colour chain's progress slices, progress reporting and cancellation of the
// tasks, the composite rule under a selection (with and without a host that takes a new layer),
// the grain switch and the grain seed of the current file.

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "ChainTestSupport.h"
#include "FilmTestSupport.h"
#include "film/BlackAndWhiteMainRenderStage.h"
#include "film/ColorFilmMainRenderStage.h"
#include "film/FilmRenderPlan.h"
#include "film/SetupRenderStage.h"
#include "film/effects/CurveLookup.h"
#include "imaging/core/SingleChannelImage.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "render/ProcessTask.h"

namespace {

using namespace chaintest;

// ---- curve lookups -----------------------------------------------------------------------

std::unique_ptr<Image<float>> OneRow(std::initializer_list<float> values) {
    auto image =
        CreateFloatBuffer(filmtest::kGray, PixelRect(0, 0, static_cast<int>(values.size()), 1));
    int x = 0;
    for (const float v : values) {
        *image->PixelAt(x++, 0) = v;
    }
    return image;
}

TEST(CurveApply, TheRampLimitsAndInterpolates) {
    const auto ramp = MakeSharedFloatImage(filmtest::kGray, kCurveLookupSize);
    const float step = 1.0f / 9999.0f;
    auto row = OneRow(
        {1.2f, 1.0f, -0.5f, -step, -0.5f * step, 0.25f, std::numeric_limits<float>::quiet_NaN()});
    ApplyCurveLut(*ramp, *row);
    EXPECT_EQ(*row->PixelAt(0, 0), 1.0f);
    EXPECT_EQ(*row->PixelAt(1, 0), 1.0f);
    EXPECT_EQ(*row->PixelAt(2, 0), 0.0f);
    EXPECT_NEAR(*row->PixelAt(3, 0), 0.0f, 1e-9f);          // the first segment ends at q[0]
    EXPECT_NEAR(*row->PixelAt(4, 0), -0.5f * step, 1e-9f);  // extrapolated below q[0]
    EXPECT_NEAR(*row->PixelAt(5, 0), 0.25f, 1e-6f);
    EXPECT_EQ(*row->PixelAt(6, 0), 0.0f);  // NaN takes the first entry

    // The neutral limit is the ramp's mapping without its rounding.
    auto limited = OneRow({1.2f, 1.0f, -0.5f, -step, -0.5f * step, 0.25f, 0.7f});
    ApplyNeutralCurveLimit(*limited, 1);
    const float expected[] = {1.0f, 1.0f, 0.0f, 0.0f, -0.5f * step, 0.25f, 0.7f};
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(*limited->PixelAt(x, 0), expected[x]) << x;
    }
}

TEST(CurveApply, ChannelsUseTheirOwnTables) {
    auto lookup = MakeSharedFloatImage(filmtest::kRgb, kCurveLookupSize);
    for (int i = 0; i < kCurveLookupSize; ++i) {  // red squared, green inverted, blue halved
        const float x = static_cast<float>(i) / 9999.0f;
        float* p = lookup->PixelAt(i, 0);
        p[0] = x * x;
        p[1] = 1.0f - x;
        p[2] = 0.5f * x;
    }
    auto image = CreateFloatBuffer(filmtest::kRgba, PixelRect(3, 4, 5, 5));
    const float samples[2][4] = {{0.5f, 0.5f, 0.5f, 0.3f}, {0.1f, 0.9f, 2.0f, 0.7f}};
    for (int x = 0; x < 2; ++x) {
        std::copy_n(samples[x], 4, image->PixelAt(3 + x, 4));
    }
    ApplyToneCurveChannels(*lookup, *image);
    const float* a = image->PixelAt(3, 4);
    const float* b = image->PixelAt(4, 4);
    EXPECT_NEAR(a[0], 0.25f, 1e-4f);
    EXPECT_NEAR(a[1], 0.5f, 1e-4f);
    EXPECT_NEAR(a[2], 0.25f, 1e-4f);
    EXPECT_EQ(a[3], 0.3f);  // alpha untouched
    EXPECT_NEAR(b[0], 0.01f, 1e-4f);
    EXPECT_NEAR(b[1], 0.1f, 1e-4f);
    EXPECT_EQ(b[2], 0.5f);  // above 1: the last entry
    EXPECT_EQ(b[3], 0.7f);
}

// ---- progress slices ---------------------------------------------------------------------

TEST(ColorFilmProgress, SlicesFollowTheActiveEffects) {
    FilmRenderPlan plan;
    ProgressSlices s = ColorFilmProgressSlices(plan, true, true);
    for (int i : {0, 1, 2, 3, 7}) {
        EXPECT_NEAR(s[i].second - s[i].first, 1.0 / 6.0, 1e-12) << i;
    }
    EXPECT_EQ(s[9].second, 1.0);
    EXPECT_EQ(s[4].first, s[4].second);  // no split toning: empty slice

    s = ColorFilmProgressSlices(plan, false, false);
    EXPECT_NEAR(s[3].second, 1.0, 1e-12);
    EXPECT_NEAR(s[0].second, 0.25, 1e-12);

    plan.grainWeighted = true;
    plan.infrared = true;
    s = ColorFilmProgressSlices(plan, true, true);  // 1+1+1+1+0+1+0+1+5+1 = 12
    EXPECT_NEAR(s[8].second - s[8].first, 5.0 / 12.0, 1e-12);
    EXPECT_NEAR(s[5].second - s[5].first, 1.0 / 12.0, 1e-12);
    plan.grainDisabled = true;
    s = ColorFilmProgressSlices(plan, true, true);
    EXPECT_EQ(s[8].first, s[8].second);
    for (size_t i = 1; i < s.size(); ++i) {
        EXPECT_EQ(s[i].first, s[i - 1].second);
    }
}

// ---- stages on a hand-made context ---------------------------------------------------------

class RecordingProgress : public ProgressUpdateSink {
public:
    void Update(double x) override {
        const std::lock_guard<std::mutex> lock(mutex);
        values.push_back(x);
    }
    std::mutex mutex;
    std::vector<double> values;
};

class StopAfter : public AbortTester {
public:
    explicit StopAfter(int calls) : left_(calls) {}
    bool IsAborted() const override { return left_.fetch_sub(1) <= 0; }

private:
    mutable std::atomic<int> left_;
};

template <typename T>
struct Pass {
    explicit Pass(const std::shared_ptr<VLImageBuffer>& picture, const ParameterSet& set)
        : parameters(set), source(picture) {
        const PixelRect bounds = picture->bounds;
        const PixelLayout layout(PixelLayout::kModeRGB, 3, false);
        context.imageRect = bounds;
        context.sourceRect = bounds;
        context.renderRect = bounds;
        context.scaledSourceRect = bounds;
        context.scaledRenderRect = bounds;
        context.outputBounds = bounds;
        context.inputImage = std::make_shared<Image<T>>(layout, *picture);
        context.regionImage = std::make_shared<Image<T>>(layout, bounds);
        context.parameters = &parameters;
        context.abortTester = &never;
    }

    // Runs the set-up task and then every main task through ProcessTask; the folded result.
    VLResult Run(Filter& filter, int tiles, ProgressUpdateSink* sink = nullptr) {
        auto& pipeline = PipelineOf<T>(filter);
        pipeline.Configure(parameters);
        auto stages = pipeline.Stages();
        typename RenderStage<T>::TaskList setup;
        stages[0]->CreateTasks(setup, tiles, context);
        VLResult result = ProcessTask<T>()(setup[0]);
        if (result != VLResult::kSuccess) {
            return result;
        }
        typename RenderStage<T>::TaskList tasks;
        stages[1]->CreateTasks(tasks, tiles, context);
        taskCount = static_cast<int>(tasks.size());
        for (auto& task : tasks) {
            if (sink != nullptr) {
                task->SetProgressSink(std::shared_ptr<ProgressUpdateSink>(sink, [](auto*) {}));
            }
            CombineRenderResults(result, ProcessTask<T>()(task));
        }
        return result;
    }

    ParameterSet parameters;
    std::shared_ptr<VLImageBuffer> source;
    DummyAbortTester never;
    RenderStageContext<T> context;
    int taskCount = 0;
};

TEST(MainTasks, ReportAscendingProgressAndFinishAtOne) {
    auto filter = NewFilter();
    for (const int mode : {Code::m7bw, Code::m7cf}) {
        Pass<unsigned char> pass(MakePhoto(120, 90, 1), EveryEffect(*filter, mode));
        RecordingProgress progress;
        ASSERT_EQ(pass.Run(*filter, 1, &progress), VLResult::kSuccess);
        ASSERT_GE(progress.values.size(), 10u);
        // Ascending, except that the focus step's halation and blur each run through the first
        // half of its range.
        const FilmRenderPlan plan =
            *PrepareRegionPlan(PipelineOf<unsigned char>(*filter), pass.context);
        const auto focus = mode == Code::m7bw ? std::make_pair(0.35, 0.5)
                                              : ColorFilmProgressSlices(plan, true, true)[6];
        for (size_t i = 1; i < progress.values.size(); ++i) {
            const double v = progress.values[i];
            const bool inFocus = v >= focus.first && v <= focus.second;
            EXPECT_TRUE(v >= progress.values[i - 1] || inFocus) << mode << " at " << i;
        }
        EXPECT_EQ(progress.values.back(), 1.0);
        EXPECT_GE(progress.values.front(), 0.0);
    }
}

TEST(MainTasks, CancellationEndsTheTaskWithResultOne) {
    auto filter = NewFilter();
    for (const int mode : {Code::m7bw, Code::m7cf}) {
        Pass<unsigned short> pass(MakePhoto(120, 90, 2), EveryEffect(*filter, mode));
        const StopAfter stop(40);
        pass.context.abortTester = &stop;
        EXPECT_EQ(pass.Run(*filter, 2), VLResult::kAborted) << mode;
    }
}

// A final render whose rows go to an encoder sets tileFinished: every tile is told once, after
// its pixels are final, the tiles come by their bottom edge (the rows are finished from the top
// down), and the pixels are those of a pass that tells nothing.
TEST(MainTasks, TellTheirFinishedTilesFromTheTopDown) {
    auto filter = NewFilter();
    for (const int mode : {Code::m7bw, Code::m7cf}) {
        SCOPED_TRACE(mode);
        const auto photo = MakePhoto(496, 330, 1);
        Pass<unsigned char> plain(photo, EveryEffect(*filter, mode));
        ASSERT_EQ(plain.Run(*filter, 2), VLResult::kSuccess);
        Pass<unsigned char> told(photo, EveryEffect(*filter, mode));
        std::vector<PixelRect> finished;
        bool finalWhenTold = true;
        told.context.tileFinished = [&](const PixelRect& tile) {
            finished.push_back(tile);
            for (int32_t y = tile.top; y < tile.bottom; ++y) {
                finalWhenTold =
                    finalWhenTold && std::equal(told.context.regionImage->PixelAt(tile.left, y),
                                                told.context.regionImage->PixelAt(tile.right, y),
                                                plain.context.regionImage->PixelAt(tile.left, y));
            }
        };
        ASSERT_EQ(told.Run(*filter, 2), VLResult::kSuccess);
        ASSERT_GT(finished.size(), 1u);
        EXPECT_TRUE(finalWhenTold);
        int64_t area = 0;
        for (size_t i = 0; i < finished.size(); ++i) {
            area += int64_t{finished[i].Width()} * finished[i].Height();
            for (size_t k = 0; k < i; ++k) {
                EXPECT_TRUE(finished[i].Intersected(finished[k]).IsEmpty());
            }
            if (i > 0) {
                EXPECT_GE(finished[i].bottom, finished[i - 1].bottom) << i;
            }
        }
        EXPECT_EQ(area, int64_t{496} * 330);
        EXPECT_TRUE(Identical(told.context.regionImage->buffer, plain.context.regionImage->buffer));
    }
}

TEST(MainTasks, TilesOutsideTheSelectionKeepTheSource) {
    auto filter = NewFilter();
    ParameterSet set = EveryEffect(*filter, Code::m7cf);
    Pass<unsigned char> pass(MakePhoto(120, 90, 1), set);
    SingleChannelImage<unsigned char> mask(PixelRect(200, 200, 260, 260));  // misses the image
    for (int y = 200; y < 260; ++y) {
        std::fill_n(mask.Row(y), 60, 255);
    }
    pass.context.scaledMask = &mask;
    ASSERT_EQ(pass.Run(*filter, 4), VLResult::kSuccess);
    EXPECT_TRUE(Identical(pass.context.regionImage->buffer, *pass.source));
}

// A selection whose left half is 0, right half 255, and a 128 column in the middle.
std::shared_ptr<VLImageBuffer> HalfMask(const PixelRect& bounds) {
    auto mask = std::make_shared<VLImageBuffer>(bounds, 1, 1);
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        for (int x = bounds.left; x < bounds.right; ++x) {
            const int mid = bounds.Width() / 2;
            mask->PixelAddress(x, y)[0] = x < mid ? 0 : (x == mid ? 128 : 255);
        }
    }
    return mask;
}

// An image source that may offer a new layer; colours convert unchanged.
class NewLayerHost : public FakeHostAdapter {
public:
    NewLayerHost() { currentFile = 0; }
    bool NewLayerAvailable() override { return newLayer; }
    void ConvertColor(int /*fromMode*/, const HostColor& in, int /*toMode*/,
                      HostColor& out) override {
        out = in;
    }
    bool newLayer = true;
};

TEST(MainTasks, CompositeRuleUnderASelection) {
    auto source = MakePhoto(160, 100, 1);
    auto filter = NewFilter();
    const ParameterSet set = EveryEffect(*filter, Code::m7cf);
    RenderOptions masked;
    masked.mask = HalfMask(source->bounds);
    const auto plain = Render(filter, set, source);

    // No host that takes a new layer: masked pixels keep the source, selected ones the result,
    // the partly selected column lies between.
    const auto composited = Render(filter, set, source, masked);
    for (int y = 0; y < 100; ++y) {
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(Sample(*composited, 10, y, c), Sample(*source, 10, y, c));
            ASSERT_EQ(Sample(*composited, 150, y, c), Sample(*plain, 150, y, c));
            const int s = Sample(*source, 80, y, c);
            ASSERT_EQ(Sample(*composited, 80, y, c),
                      s + (Sample(*plain, 80, y, c) - s) * 128 / 255);
        }
    }

    // A host that offers a new layer gets the unmasked final render unless the preference is
    // off; thumbnails are always composited.
    NewLayerHost host;
    IGeneralFilter* context = CreateGeneralFilter(&host, 0);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(Identical(*Render(filter, set, source, masked), *plain));
    RenderOptions thumbnail = masked;
    thumbnail.purpose = kRenderPresetThumbnail;
    EXPECT_TRUE(Identical(*Render(filter, set, source, thumbnail), *composited));
    SetPreference(Pref::kOutputOnNewLayer, false, QLatin1String(Pref::kFilterDialogGroup));
    EXPECT_TRUE(Identical(*Render(filter, set, source, masked), *composited));
    SetPreference(Pref::kOutputOnNewLayer, QVariant(), QLatin1String(Pref::kFilterDialogGroup));
    host.newLayer = false;
    EXPECT_TRUE(Identical(*Render(filter, set, source, masked), *composited));
    DestroyGeneralFilter(context);
}

TEST(MainTasks, GrainFollowsTheSwitchAndTheFileSeed) {
    auto source = MakePhoto(150, 110, 2);
    for (const int mode : {Code::m7bw, Code::m7cf}) {
        auto filter = NewFilter(40);
        ParameterSet set = NeutralSet(*filter, mode);
        set.insert(Key::CGst, 80.0);
        const auto grain = Render(filter, set, source);
        ParameterSet none = set;
        none.insert(Key::CGst, 0.0);
        const auto plain = Render(filter, none, source);
        EXPECT_GT(Compare(*grain, *plain).samples, 10000) << mode;

        SetPreference(Pref::kDisableGrain, true, FilterDialogSubgroup());
        EXPECT_TRUE(Identical(*Render(filter, set, source), *plain)) << mode;
        SetPreference(Pref::kDisableGrain, QVariant(), FilterDialogSubgroup());

        // The seed is the pipeline's plus the image source's current file.
        NewLayerHost host;
        host.currentFile = 7;
        IGeneralFilter* context = CreateGeneralFilter(&host, 0);
        const auto seven = Render(filter, set, source);
        DestroyGeneralFilter(context);
        EXPECT_FALSE(Identical(*seven, *grain)) << mode;
        EXPECT_TRUE(Identical(*seven, *Render(NewFilter(47), set, source))) << mode;
    }
}

// The grain follows the file index and the switch the job carries, whatever the filter context
// and the preference store say.
TEST(MainTasks, GrainFollowsTheJobsWorld) {
    NewLayerHost host;
    host.currentFile = 3;
    IGeneralFilter* context = CreateGeneralFilter(&host, 0);
    ASSERT_NE(context, nullptr);
    auto source = MakePhoto(150, 110, 1);
    for (const int mode : {Code::m7bw, Code::m7cf}) {
        auto filter = NewFilter(40);
        ParameterSet set = NeutralSet(*filter, mode);
        set.insert(Key::CGst, 80.0);
        ParameterSet none = set;
        none.insert(Key::CGst, 0.0);
        const auto plain = Render(filter, none, source);
        const auto WithFile = [](int index) {
            RenderOptions options;
            options.world = RenderWorld();
            options.world->currentFileIndex = index;
            return options;
        };
        const auto seven = Render(filter, set, source, WithFile(7));
        EXPECT_FALSE(Identical(*seven, *Render(filter, set, source, WithFile(8)))) << mode;
        EXPECT_TRUE(Identical(*seven, *Render(filter, set, source, WithFile(7)))) << mode;
        // The pipeline seed and the index add up.
        EXPECT_TRUE(Identical(*seven, *Render(NewFilter(44), set, source, WithFile(3)))) << mode;
        EXPECT_TRUE(
            Identical(*Render(filter, set, source), *Render(filter, set, source, WithFile(3))))
            << mode;

        RenderOptions disabled = WithFile(7);
        disabled.world->preferences.grainDisabled = true;
        EXPECT_TRUE(Identical(*Render(filter, set, source, disabled), *plain)) << mode;
    }
    DestroyGeneralFilter(context);
}

// Both chains with grain, every effect and a selection: the context is read while the job is
// built, never by a stage's tasks on the pool.
TEST(MainTasks, NoTaskReachesTheFilterContext) {
    NewLayerHost host;
    host.currentFile = 3;
    IGeneralFilter* context = CreateGeneralFilter(&host, 0);
    ASSERT_NE(context, nullptr);
    for (const int mode : {Code::m7bw, Code::m7cf}) {
        for (const int depth : {1, 2}) {
            auto source = MakePhoto(160, 100, depth);
            auto filter = NewFilter();
            ParameterSet set = EveryEffect(*filter, mode);
            set.insert(Key::CGst, 80.0);
            RenderOptions options = Threads(4, 0);
            if (depth == 1) {
                options.mask = HalfMask(source->bounds);  // the mask helper is 8-bit
            }
            GeneralFilter::ResetForeignThreadCalls();
            Render(filter, set, source, options);
            EXPECT_EQ(GeneralFilter::ForeignThreadCalls(), 0) << mode << " " << depth;
        }
    }
    DestroyGeneralFilter(context);
}

TEST(SetupStage, FoldsPushIntoTheLookupAndMarksNeutralCurves) {
    auto filter = NewFilter();
    auto& pipeline = PipelineOf<unsigned char>(*filter);
    ParameterSet set = NeutralSet(*filter, Code::m7cf);
    Pass<unsigned char> neutral(MakePhoto(20, 20, 1), set);
    ASSERT_EQ(neutral.Run(*filter, 1), VLResult::kSuccess);
    ASSERT_NE(pipeline.setup, nullptr);
    EXPECT_TRUE(pipeline.setup->colorCurveNeutral);
    ASSERT_NE(pipeline.setup, nullptr);
    ASSERT_NE(pipeline.setup->colorCurveLut, nullptr);
    EXPECT_EQ(pipeline.setup->colorCurveLut->layout.colorChannels, 3);
    EXPECT_FALSE(pipeline.setup->colorCurveLut->layout.hasAlpha);

    set.insert(Key::BWpu, 3.0);  // a full unit of contrast on a straight curve
    Pass<unsigned char> pushed(MakePhoto(20, 20, 1), set);
    ASSERT_EQ(pushed.Run(*filter, 1), VLResult::kSuccess);
    EXPECT_FALSE(pipeline.setup->colorCurveNeutral);
    const float* quarter = pipeline.setup->colorCurveLut->PixelAt(2500, 0);
    EXPECT_LT(quarter[0], 0.2f);  // shadows pushed down
    EXPECT_EQ(quarter[0], quarter[1]);
    EXPECT_GT(pipeline.setup->colorCurveLut->PixelAt(7500, 0)[2], 0.8f);
}

}  // namespace

// The snapshot reads each preference from its own group, with the stored defaults.
TEST(RenderPreferencesSnapshot, ReadsEachKeyFromItsGroup) {
    const QString name = NewFilter()->FilterName();
    const RenderPreferences defaults = ReadRenderPreferences(name);
    EXPECT_TRUE(defaults.outputOnNewLayer);
    EXPECT_FALSE(defaults.grainDisabled);
    EXPECT_EQ(defaults.favorSpeedFactor, 50);
    EXPECT_TRUE(defaults.progressivePreview);

    const QString dialog = QLatin1String(Pref::kFilterDialogGroup);
    SetPreference(Pref::kFavorSpeedFactor, 80);
    SetPreference(Pref::kOutputOnNewLayer, false, dialog);
    SetPreference(Pref::kDisableGrain, true, FilterDialogSubgroup());
    SetPreference(Pref::kUseProgressivePreview, false, FilterDialogSubgroup());
    const RenderPreferences stored = ReadRenderPreferences(name);
    EXPECT_FALSE(stored.outputOnNewLayer);
    EXPECT_TRUE(stored.grainDisabled);
    EXPECT_EQ(stored.favorSpeedFactor, 80);
    EXPECT_FALSE(stored.progressivePreview);
    // Another filter's subgroup is not this one's.
    EXPECT_FALSE(ReadRenderPreferences(name + QLatin1String("X")).grainDisabled);
    SetPreference(Pref::kFavorSpeedFactor, QVariant());
    SetPreference(Pref::kOutputOnNewLayer, QVariant(), dialog);
    SetPreference(Pref::kDisableGrain, QVariant(), FilterDialogSubgroup());
    SetPreference(Pref::kUseProgressivePreview, QVariant(), FilterDialogSubgroup());
}
