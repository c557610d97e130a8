// The film pipeline's structure: stage lists by filter mode, regions from the speed preference,
// stage weights and margins, the set-up stage's shared state, and whole neutral renders at both
// depths.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "film/BlackAndWhiteMainRenderStage.h"
#include "film/ColorFilmMainRenderStage.h"
#include "film/EmulsorRenderPipeline.h"
#include "film/FilmMargin.h"
#include "film/SetupRenderStage.h"
#include "film/effects/GrainSize.h"
#include "imaging/ThreadCount.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "render/FinalRender.h"
#include "system/PreferenceKeys.h"
#include "system/ProductInfo.h"

namespace {

// Runs once around the whole test program. It sends the data directory and the settings to one
// temporary directory, creates the Qt application and installs the film pipelines, so that the
// filters the tests create later can hand out their pipelines.
class FilmEnvironment : public testing::Environment {
public:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("EMULSOR_DATA_DIR", dir().path().toUtf8());
        // QSettings::setPath affects just the objects made after the call, so both scopes are
        // redirected before SetPreference or a preference read creates the first one.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir().path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir().path());
        // QCoreApplication keeps a reference to argc and the pointer to argv for its whole life.
        // Locals of SetUp would dangle once it returns, hence the statics.
        static int argc = 1;
        static char name[] = "test_film";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
        InstallEmulsorPipelines();
    }
    // Destroys the application while the test program is still running, rather than leaving it to
    // the destruction of this object, which GoogleTest owns.
    void TearDown() override { app_.reset(); }

    static QTemporaryDir& dir() {
        // A function-local static is created at the first call, from SetUp, and removed at program
        // exit. It therefore outlives the application, which TearDown has already destroyed.
        static QTemporaryDir d;
        return d;
    }

private:
    std::unique_ptr<QCoreApplication> app_;
};

// The initialiser exists for its side effect: it registers the environment before main runs the
// tests. GoogleTest takes ownership of the object, so there is no matching delete.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new FilmEnvironment);

// Stores a preference, or removes it when the value is an invalid QVariant, so that the next
// reader falls back to its default. The sync at the end writes the change out before another
// QSettings object looks for it.
void SetPreference(const QString& key, const QVariant& value, const QString& group = QString()) {
    QSettings settings(CompanyName(), ProductNameWithVersion());
    if (!group.isEmpty()) {
        settings.beginGroup(group);
    }
    if (value.isValid()) {
        settings.setValue(key, value);
    } else {
        settings.remove(key);
    }
    settings.sync();
}

// Holds the mode and no other key, so whatever reads the set has to supply its own value for the
// rest.
ParameterSet ModeSet(int mode) {
    ParameterSet set;
    set.insert(Key::FiMO, mode);
    return set;
}

std::shared_ptr<EmulsorFilter> NewFilter() {
    return std::static_pointer_cast<EmulsorFilter>(CreateFilter(0));
}

// Picks the pipeline by sample size: one byte gives the 8-bit one, otherwise the 16-bit one. The
// pointer is dereferenced unchecked, so the pipelines must be installed first. With if constexpr
// the other branch is not instantiated, so T has to match just one of the two pipeline types.
template <typename T>
EmulsorRenderPipeline<T>& PipelineOf(Filter& filter) {
    if constexpr (sizeof(T) == 1) {
        return static_cast<EmulsorRenderPipeline<T>&>(*filter.Pipeline8());
    } else {
        return static_cast<EmulsorRenderPipeline<T>&>(*filter.Pipeline16());
    }
}

// Pins the state of a pipeline before its first Configure: mode 0, no stages, no current overlay
// layer (-1) and no set-up state. The seed is checked by range, 0 to 999, because no particular
// value is promised.
TEST(EmulsorRenderPipeline, FiltersGetBothPipelinesOnceInstalled) {
    auto filter = NewFilter();
    ASSERT_NE(filter->Pipeline8(), nullptr);
    ASSERT_NE(filter->Pipeline16(), nullptr);
    auto& p8 = PipelineOf<unsigned char>(*filter);
    EXPECT_EQ(&p8.owner, filter.get());
    EXPECT_GE(p8.seed, 0);
    EXPECT_LT(p8.seed, 1000);
    EXPECT_EQ(p8.configuredMode, 0);
    EXPECT_TRUE(p8.Stages().empty());
    EXPECT_EQ(p8.overlayLayers.current, -1);
    EXPECT_EQ(p8.overlayLayers.Count(), 0);
    EXPECT_TRUE(p8.overlayLayers.folder.endsWith(QStringLiteral("/Textures/")));
    EXPECT_EQ(p8.setup, nullptr);
}

// Walks one pipeline through a series of modes. The stage list is reused while configuredMode
// equals the requested mode and rebuilt otherwise, so the order of the calls below matters.
TEST(EmulsorRenderPipeline, ConfigureBuildsTheStagesOfTheMode) {
    auto filter = NewFilter();
    auto& pipeline = PipelineOf<unsigned short>(*filter);

    pipeline.Configure(ParameterSet());  // no FiMO
    EXPECT_TRUE(pipeline.Stages().empty());
    EXPECT_EQ(pipeline.configuredMode, 0);

    pipeline.Configure(ModeSet(Code::m7cf));
    // This is a copy of the list, so it keeps the first stages alive after the pipeline drops
    // them. New stages then cannot land at the same addresses, and the later comparisons of
    // pointers are meaningful.
    const auto colour = pipeline.Stages();
    ASSERT_EQ(colour.size(), 2u);
    EXPECT_NE(dynamic_cast<SetupRenderStage<unsigned short>*>(colour[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<ColorFilmMainRenderStage<unsigned short>*>(colour[1].get()), nullptr);

    pipeline.Configure(ModeSet(Code::m7cf));
    EXPECT_EQ(pipeline.Stages(), colour);  // the same stage objects

    // Reset sets the remembered mode to 0 but leaves the list in place. The next Configure sees 0
    // against m7cf and builds new stages, although the mode asked for is the same as before.
    pipeline.Reset(1);
    EXPECT_EQ(pipeline.configuredMode, 0);
    EXPECT_EQ(pipeline.Stages(), colour);  // kept until the next Configure
    pipeline.Configure(ModeSet(Code::m7cf));
    const auto fresh = pipeline.Stages();
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_NE(fresh[0], colour[0]);
    EXPECT_NE(fresh[1], colour[1]);

    pipeline.Configure(ModeSet(Code::m7bw));
    const auto bw = pipeline.Stages();
    ASSERT_EQ(bw.size(), 2u);
    EXPECT_NE(dynamic_cast<SetupRenderStage<unsigned short>*>(bw[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<BlackAndWhiteMainRenderStage<unsigned short>*>(bw[1].get()), nullptr);
    EXPECT_EQ(pipeline.configuredMode, Code::m7bw);

    // A mode that is neither colour nor black and white gives an empty list, and the two
    // black-and-white stages from the previous call do not linger.
    pipeline.Configure(ModeSet(ParameterKey("zzzz")));
    EXPECT_TRUE(pipeline.Stages().empty());
}

TEST(EmulsorRenderPipeline, RegionsFollowTheSpeedPreference) {
    struct Case {
        QVariant factor;  // invalid: never stored
        int mode;
        PixelRect area;
        size_t regions;
    };
    // The largest region is a square whose side grows with the factor: for colour 1000 at 0, 2250
    // by default and 3500 at 100. One extra column therefore tips an area into two regions.
    // Without a mode, 5000 x 3000 is 15,000,000 pixels; divided by 2250 x 2250 that is 2.96, so 3
    // regions, where the black-and-white side of 2750 would give 2.
    const Case cases[] = {
        {QVariant(), Code::m7cf, PixelRect(0, 0, 2250, 2250), 1},
        {QVariant(), Code::m7cf, PixelRect(0, 0, 2251, 2250), 2},
        {QVariant(), Code::m7bw, PixelRect(0, 0, 2750, 2750), 1},
        {QVariant(), Code::m7bw, PixelRect(0, 0, 2751, 2750), 2},
        {0, Code::m7cf, PixelRect(0, 0, 1000, 1000), 1},
        {0, Code::m7cf, PixelRect(0, 0, 1001, 1000), 2},
        {-20, Code::m7cf, PixelRect(0, 0, 1001, 1000), 2},  // clamps to 0
        {100, Code::m7cf, PixelRect(0, 0, 3500, 3500), 1},
        {180, Code::m7cf, PixelRect(0, 0, 3500, 3500), 1},  // clamps to 100
        {180, Code::m7cf, PixelRect(0, 0, 3501, 3500), 2},
        {100, Code::m7bw, PixelRect(0, 0, 4000, 4000), 1},
        {50, 0, PixelRect(0, 0, 5000, 3000), 3},       // no mode: the colour side
        {50, Code::m7cf, PixelRect(3, 3, 3, 900), 0},  // empty area: no regions
    };
    auto filter = NewFilter();
    auto& pipeline = PipelineOf<unsigned char>(*filter);
    for (const Case& c : cases) {
        SetPreference(QLatin1String(Pref::kFavorSpeedFactor), c.factor);
        // The list starts with a stale entry. SplitIntoRegions has to replace it, or the counts
        // would be one too high and the empty area would not give 0.
        std::vector<PixelRect> regions{PixelRect(1, 1, 2, 2)};
        pipeline.SplitIntoRegions(regions, c.area, ModeSet(c.mode),
                                  ReadRenderPreferences(filter->FilterName()));
        EXPECT_EQ(regions.size(), c.regions)
            << c.factor.toInt() << " " << c.area.Width() << "x" << c.area.Height();
        // The areas of the regions have to add up to the whole, so a strip lost in rounding
        // between two regions shows here even when their number is right.
        int64_t covered = 0;
        for (const PixelRect& r : regions) {
            covered += int64_t{r.Width()} * r.Height();
        }
        EXPECT_EQ(covered, c.area.IsEmpty() ? 0 : int64_t{c.area.Width()} * c.area.Height());
    }
    // Removes the stored factor again, so that tests running later in this process read the
    // default.
    SetPreference(QLatin1String(Pref::kFavorSpeedFactor), QVariant());
    // 100000 x 100000 is 10,000,000,000 pixels, more than 32 bits hold. Divided by 5,062,500 it
    // gives 1975.3, rounded up to 1976.
    EXPECT_EQ(RegionCountFor(PixelRect(0, 0, 100000, 100000), 50, Code::m7cf), 1976);
}

// Calls the stages directly, without a renderer, so the test itself fills the context fields they
// read. The context holds a plain pointer to the parameters, which must outlive it.
TEST(FilmStages, WeightsMarginsAndTasks) {
    auto filter = NewFilter();
    auto& pipeline = PipelineOf<unsigned char>(*filter);
    pipeline.Configure(ModeSet(Code::m7cf));
    const auto stages = pipeline.Stages();
    ParameterSet parameters = ModeSet(Code::m7cf);
    RenderStageContext<unsigned char> context;
    context.parameters = &parameters;
    context.imageRect = PixelRect(0, 0, 3000, 2000);
    EXPECT_EQ(stages[0]->Weight(context), 0.0);
    EXPECT_EQ(stages[1]->Weight(context), 1.0);

    // Every effect off: the region grows by 2 on every side, unclipped.
    PixelRect input;
    stages[1]->InputRect(PixelRect(0, 0, 100, 100), PixelRect(), context, 50, 50, input);
    EXPECT_EQ(input, PixelRect(-2, -2, 102, 102));
    // The set-up stage reads no source pixels.
    input = PixelRect();
    stages[0]->InputRect(PixelRect(0, 0, 100, 100), PixelRect(), context, 50, 50, input);
    EXPECT_TRUE(input.IsEmpty());
    EXPECT_EQ(stages[1]->ExtraInput(PixelLayout(), context), nullptr);

    // The set-up stage makes one task whatever the thread count; the main stage one per thread,
    // no more than the region has tiles.
    const PixelLayout rgb(PixelLayout::kModeRGB, 3, false);
    context.regionImage = std::make_shared<Image<unsigned char>>(rgb, PixelRect(0, 0, 2, 64));
    RenderStage<unsigned char>::TaskList tasks;
    stages[0]->CreateTasks(tasks, 8, context);
    EXPECT_EQ(tasks.size(), 1u);
    tasks.clear();
    // The list is cleared before each call so that its size counts that call alone. Here four
    // threads are asked for, but the 2 x 64 region has a single tile.
    stages[1]->CreateTasks(tasks, 4, context);
    EXPECT_EQ(tasks.size(), 1u);  // one small tile
    tasks.clear();
    context.regionImage = std::make_shared<Image<unsigned char>>(rgb, PixelRect(0, 0, 1000, 400));
    context.inputImage = context.regionImage;
    stages[1]->CreateTasks(tasks, 4, context);
    EXPECT_EQ(tasks.size(), 4u);
    tasks.clear();
    stages[1]->CreateTasks(tasks, 64, context);
    // With 64 threads the tile count is the limit. The expected number comes from the tiling
    // function itself, given the margin of 2 that applies with every effect off, so it follows a
    // change of tile size.
    EXPECT_EQ(tasks.size(), size_t(MainStageTileCount(PixelRect(0, 0, 1000, 400), 2,
                                                      PixelRect(0, 0, 1000, 400))));
    context.inputImage.reset();
    context.regionImage.reset();
    tasks.clear();
    // Without a region image there is nothing to tile, and the main stage adds no task instead of
    // failing.
    stages[1]->CreateTasks(tasks, 4, context);
    EXPECT_TRUE(tasks.empty());
}

// In these cases the margin is four times the term of the active effect, rounded up, plus 2. A
// halation term of 10 gives 42, and a sharpen term of 2.5 gives 12.
TEST(FilmMargin, TermsFollowTheEffects) {
    const PixelRect image(0, 0, 3000, 2000);  // mean side 2500
    ParameterSet set;
    EXPECT_EQ(FilmMargin(set, image), 2);

    set.insert(Key::IRho, 1);
    // By the formula used for 20.0 below, this spread would give 0.00001 x 0.02 x 2500 = 0.0005.
    // It is raised to 1, hence 4 x 1 + 2 = 6.
    set.insert(Key::IRhg, 0.001);
    EXPECT_EQ(FilmMargin(set, image), 6);  // the halation term is at least 1
    set.insert(Key::IRhg, 20.0);           // 0.2 x 0.02 x 2500 = 10
    EXPECT_FLOAT_EQ(EstimateHalationMargin(set, image), 10.0f);
    EXPECT_EQ(FilmMargin(set, image), 42);

    ParameterSet sharpen;
    sharpen.insert(Key::CFsa, 1.0);
    sharpen.insert(Key::CFsr, 40.0);  // 0.4 x 0.0025 x 2500 = 2.5
    EXPECT_FLOAT_EQ(EstimateSharpenMargin(sharpen, image), 2.5f);
    EXPECT_EQ(FilmMargin(sharpen, image), 12);

    // Push without blur: 0.4 grain sizes. Automatic grain, 135 film, relative size 1 on a
    // 2000-pixel short side: 2000 / 24 / 125 x 2.5 = 1.667, times 1.4 for push 3.
    ParameterSet push;
    push.insert(Key::BWpu, 3.0);
    push.insert(Key::CGau, true);
    push.insert(Key::CGff, Code::fiF1);
    push.insert(Key::CGsr, 1.0);
    // A blur radius is set but no blur opacity. The radius adds nothing, so the 0.933 expected
    // next comes from the push alone; the second set, with the radius and no push, gives 0.
    push.insert(Key::CFbr, 80.0);
    EXPECT_NEAR(EstimateBlurMargin(push, image), 0.4 * 1.6667 * 1.4, 1e-3);
    ParameterSet noBlur;
    noBlur.insert(Key::CFbr, 80.0);
    EXPECT_EQ(EstimateBlurMargin(noBlur, image), 0.0f);
}

TEST(GrainSize, FollowsFormatScaleAndPush) {
    const PixelRect image(0, 0, 3000, 2000);
    ParameterSet set;
    set.insert(Key::CGau, true);
    set.insert(Key::CGff, Code::fiF1);
    set.insert(Key::CGsr, 1.0);
    float sub = 0.0f;
    EXPECT_NEAR(ComputeGrainSize(set, 1.0, sub, image), 1.6667f, 1e-3);
    EXPECT_FLOAT_EQ(sub, 1.0f);
    // At scale 4 the grain would be 1.6667 / 4 = 0.4167 pixels. The returned size stops at 1 and
    // sub carries the fraction that is left; at scale 1 no such limit applies and sub is 1.
    EXPECT_FLOAT_EQ(ComputeGrainSize(set, 4.0, sub, image), 1.0f);
    EXPECT_NEAR(sub, 0.4167f, 1e-3);
    set.insert(Key::CGff, Code::fiF3);
    EXPECT_FLOAT_EQ(ComputeGrainSize(set, 1.0, sub, image), 1.5f);
    set.insert(Key::CGff, ParameterKey("fiF9"));  // unknown: the 24 mm frame
    EXPECT_NEAR(ComputeGrainSize(set, 1.0, sub, image), 1.6667f, 1e-3);
    set.insert(Key::CGau, false);
    set.insert(Key::CGsa, 1.5);
    set.insert(Key::BWpu, 3.0);
    // With automatic grain off, the absolute size 1.5 replaces the one derived from the frame, and
    // push 3 still multiplies it, giving 2.1. The long literal is the same float as 1.4f.
    EXPECT_FLOAT_EQ(ComputeGrainSize(set, 1.0, sub, image), 1.5f * 1.39999998f);
}

// Runs the task of the set-up stage on its own and checks what it leaves in the pipeline. The
// parameters, the abort tester and the progress sink are supplied by hand, and the first two are
// held by pointer.
TEST(SetupRenderStage, PreparesTheSharedState) {
    auto filter = NewFilter();
    auto& pipeline = PipelineOf<unsigned short>(*filter);
    ParameterSet parameters = ModeSet(Code::m7bw);
    // The checks below expect the first field to arrive as the file name of the border layer and
    // the second, 3, as its mode.
    parameters.insert(Key::TBLy, QStringLiteral("frame.png*^*3*^*0*^*0.5*^*1*^*0*^*0*^*0*^*0*^*"
                                                "0*^*0*^*0*^*1"));
    pipeline.Configure(parameters);
    RenderStageContext<unsigned short> context;
    context.parameters = &parameters;
    context.world.preferences.grainDisabled = true;
    const DummyAbortTester tester;
    context.abortTester = &tester;
    RenderStage<unsigned short>::TaskList tasks;
    pipeline.Stages()[0]->CreateTasks(tasks, 4, context);
    ASSERT_EQ(tasks.size(), 1u);
    auto sink = std::make_shared<RenderStageTaskProgress>();
    tasks[0]->SetProgressSink(sink);
    ASSERT_EQ(tasks[0]->Run(), 0);

    ASSERT_NE(pipeline.setup, nullptr);
    EXPECT_TRUE(pipeline.setup->grainDisabled);
    EXPECT_EQ(pipeline.overlayLayers.Count(), 2);
    ASSERT_EQ(pipeline.borderLayers.Count(), 1);
    EXPECT_EQ(pipeline.borderLayers.At(0)->fileName, QStringLiteral("frame.png"));
    EXPECT_EQ(pipeline.borderLayers.At(0)->mode, 3);
    ASSERT_NE(pipeline.setup, nullptr);
    ASSERT_NE(pipeline.setup->grayCurveLut, nullptr);
    // No curve is set, so the table is a straight line: entry i holds i / 9999, from 0 to 1 over
    // 10000 entries. In black-and-white mode the single-channel gray table is built and the colour
    // one stays null.
    EXPECT_EQ(pipeline.setup->grayCurveLut->Bounds(), PixelRect(0, 0, 10000, 1));
    EXPECT_EQ(pipeline.setup->grayCurveLut->layout.totalChannels, 1);
    EXPECT_FLOAT_EQ(*pipeline.setup->grayCurveLut->PixelAt(9999, 0), 1.0f);
    EXPECT_FLOAT_EQ(*pipeline.setup->grayCurveLut->PixelAt(4999, 0), 4999.0f / 9999.0f);
    EXPECT_EQ(pipeline.setup->colorCurveLut, nullptr);
    EXPECT_DOUBLE_EQ(sink->Value(), 1.0);

    // The layer lists keep their layers across renders.
    ASSERT_EQ(tasks[0]->Run(), 0);
    EXPECT_EQ(pipeline.overlayLayers.Count(), 2);
    // The same task is run again after the preference has changed. The new value reaches the
    // shared state, so it is read from the context when the task runs, not when it is created.
    context.world.preferences.grainDisabled = false;
    ASSERT_EQ(tasks[0]->Run(), 0);
    EXPECT_FALSE(pipeline.setup->grainDisabled);
}

// Neutral colour-film settings change no sample, so a render gives the source back exactly.
template <typename T>
void RenderPassesTheSourceThrough(int mode) {
    SetIdealThreadCount(3);
    auto filter = NewFilter();
    const PixelRect bounds(0, 0, 2400, 1300);  // two regions at the default speed factor
    auto source = std::make_shared<VLImageBuffer>(bounds, static_cast<int32_t>(sizeof(T)), 3);
    auto output = std::make_shared<VLImageBuffer>(bounds, static_cast<int32_t>(sizeof(T)), 3);
    for (int32_t y = 0; y < bounds.bottom; ++y) {
        T* s = reinterpret_cast<T*>(source->PixelAddress(0, y));
        T* o = reinterpret_cast<T*>(output->PixelAddress(0, y));
        for (int32_t i = 0; i < bounds.right * 3; ++i) {
            // Source samples lie between 0 and 249 and the output is prefilled with 251, so a
            // sample the render never writes cannot pass as correct. Neighbouring samples differ,
            // so shifted pixels or swapped channels show too.
            s[i] = static_cast<T>((i * 7 + y * 3) % 250);
            o[i] = T{251};
        }
    }
    ParameterSet parameters;
    filter->FillDefaultParameters(parameters);
    parameters.insert(Key::FiMO, mode);
    RenderJob job(nullptr, nullptr, filter, 1.0, true, parameters, false, false,
                  PixelLayout(PixelLayout::kModeRGB, 3, false), bounds, bounds, bounds, 5, 0,
                  source, output, nullptr, nullptr);
    ASSERT_EQ(RenderFinalImage(job), 0);
    // Rows are compared one at a time over their pixel bytes, so whatever lies between the end of
    // one row and the start of the next does not count.
    for (int32_t y = 0; y < bounds.bottom; ++y) {
        ASSERT_EQ(std::memcmp(source->PixelAddress(0, y), output->PixelAddress(0, y),
                              static_cast<size_t>(bounds.right) * 3 * sizeof(T)),
                  0)
            << "row " << y;
    }
    // Equal pixels alone could also come from a plain copy. The configured mode and the curve
    // table of that mode show that the film stages were set up during the render.
    auto& pipeline = PipelineOf<T>(*filter);
    EXPECT_EQ(pipeline.configuredMode, mode);
    ASSERT_NE(pipeline.setup, nullptr);
    EXPECT_NE(mode == Code::m7cf ? pipeline.setup->colorCurveLut : pipeline.setup->grayCurveLut,
              nullptr);
    SetIdealThreadCount(0);
}

// The two sample types use separate pipelines and separate instantiations of the stages, so
// passing at one depth says nothing about the other.
TEST(EmulsorRenderPipeline, RendersThroughAtBothDepths) {
    RenderPassesTheSourceThrough<unsigned char>(Code::m7cf);
    RenderPassesTheSourceThrough<unsigned short>(Code::m7cf);
}

}  // namespace
