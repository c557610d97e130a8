/*
 * The tests cover small helpers that keep state between calls: a random generator, a stopwatch,
 * result codes, progress forwarding and abort flags. Most follow one object through a sequence of
 * calls, since the outcome depends on what went before. Time is replaced by a counter moved by
 * hand, and progress is caught by a recording sink, so exact values can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "imaging/core/AbortTester.h"
#include "imaging/core/Progress.h"
#include "imaging/core/RandomGenerator.h"
#include "imaging/core/Stopwatch.h"
#include "imaging/core/VLResult.h"

namespace {

// The obvious form of the generator's step, in 64 bits.
int32_t ReferenceStep(int32_t x) {
    // The largest product, 2147483646 * 16807, is about 3.6e13 and fits 64 bits easily.
    return static_cast<int32_t>(int64_t{x} * 16807 % 2147483647);
}

TEST(RandomGenerator, SequencesFromKnownSeeds) {
    struct Case {
        int32_t seed;
        std::array<int32_t, 6> states;
    };
    // The constructor already takes one step, so seed 0 begins at 16807, the successor of 1. Seed
    // 1 begins at 2 * 16807 = 33614. Seeds 0 and 2147483646 share one sequence.
    const Case cases[] = {
        {1, {33614, 564950498, 1097816499, 1969887316, 140734213, 940422544}},
        {-1, {2147466840, 1865008398, 524833574, 1162539989, 1003374717, 1677272375}},
        {0, {16807, 282475249, 1622650073, 984943658, 1144108930, 470211272}},
        {2147483646, {16807, 282475249, 1622650073, 984943658, 1144108930, 470211272}},
    };
    for (const Case& c : cases) {
        RandomGenerator g(c.seed);
        EXPECT_EQ(g.state, c.states[0]) << c.seed;
        for (size_t i = 1; i < c.states.size(); ++i) {
            // NextInt steps first and then reduces the new state, so the second state of seed 1,
            // 564950498, yields 498.
            const int32_t drawn = g.NextInt(1000);
            EXPECT_EQ(g.state, c.states[i]) << c.seed << " draw " << i;
            EXPECT_EQ(drawn, c.states[i] % 1000);
        }
    }
    RandomGenerator one(1);
    EXPECT_EQ(one.NextInt(1000), 498);
}

TEST(RandomGenerator, SchrageStepMatchesTheProduct) {
    int32_t x = 1;
    for (int i = 0; i < 100000; ++i) {
        const int32_t next = RandomGenerator::Step(x);
        ASSERT_EQ(next, ReferenceStep(x)) << x;
        // Zero must never appear: it would step to zero forever.
        ASSERT_GE(next, 1);
        ASSERT_LE(next, 2147483646);
        x = next;
    }
    // 127773 * 16807 = 2147480811 is still below the modulus, while 127774 is the first input
    // whose product passes it, so the reduction starts between these neighbours.
    for (int32_t edge : {1, 2, 127772, 127773, 127774, 2147483645, 2147483646}) {
        EXPECT_EQ(RandomGenerator::Step(edge), ReferenceStep(edge)) << edge;
    }
}

TEST(RandomGenerator, FreeDrawsStayInTheirRanges) {
    // 1510662174 steps to 2147483584, the smallest state that rounds to 2^31 in single precision.
    int32_t state = 1510662174;
    // Floats just below 2^31 are 128 apart. 2147483584 lies halfway between two of them and the
    // tie goes up to 2^31, so 1.0 is a possible result; one less rounds down.
    EXPECT_EQ(RandomFloat(state), 1.0f);
    state = 102985174;  // steps to 2147483583
    EXPECT_LT(RandomFloat(state), 1.0f);
    state = 1407677000;  // steps to 1, the smallest state
    EXPECT_GT(RandomFloat(state), 0.0f);

    state = RandomGenerator(7).state;
    for (int i = 0; i < 20000; ++i) {
        const int32_t v = RandomInRange(state, 100000, 999999);
        ASSERT_GE(v, 100000);
        ASSERT_LT(v, 999999);
        const double d = RandomDouble(state, 10.0);
        ASSERT_GT(d, 0.0);
        ASSERT_LT(d, 10.0);
        const float f = RandomFloat(state);
        ASSERT_GT(f, 0.0f);
        // The upper bound is included for floats, whereas the double above stays strictly below
        // its limit.
        ASSERT_LE(f, 1.0f);
    }
    // A range across zero wider than 2^31 does not overflow.
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = RandomInRange(state, -2000000000, 2000000000);
        ASSERT_GE(v, -2000000000);
        ASSERT_LT(v, 2000000000);
    }

    // Time seeding gives a valid state.
    SeedFromTime(state);
    EXPECT_GE(state, 1);
    EXPECT_LE(state, 2147483646);
    EXPECT_GE(RandomGenerator().state, 1);
}

// Stopwatch is given a plain function, which cannot carry state, so the fake time is a global that
// the test sets before use.
int64_t fakeNow = 0;
int64_t FakeCounter() {
    return fakeNow;
}

TEST(Stopwatch, StartPauseResumeRestart) {
    fakeNow = 5000;
    Stopwatch w(&FakeCounter, 10000);  // 10 ticks per ms
    EXPECT_EQ(w.ElapsedMs(), 0);       // never started

    w.Start();
    fakeNow += 300;  // 30 ms
    w.Pause();
    fakeNow += 1000;  // paused time does not count
    w.Start();        // resumes
    fakeNow += 200;
    // Both running intervals add up: 300 + 200 ticks at 10 per ms.
    EXPECT_EQ(w.ElapsedMs(), 50);
    EXPECT_EQ(w.ElapsedMs(), 50);  // reading changes nothing

    w.Start();  // running: starts again from zero
    fakeNow += 70;
    EXPECT_EQ(w.ElapsedMs(), 7);

    w.Pause();
    w.Restart();  // stopped: clears the gathered time only
    EXPECT_EQ(w.ElapsedMs(), 0);
    EXPECT_FALSE(w.running);

    w.Start();
    fakeNow += 95;
    w.Restart();  // running: the interval restarts
    fakeNow += 40;
    // The 95 ticks before Restart are dropped; 40 ticks make 4 ms, where 135 would have made 13.
    EXPECT_EQ(w.ElapsedMs(), 4);

    Stopwatch real;
    EXPECT_EQ(real.ticksPerMs, 1000000);
    real.Start();
    EXPECT_GE(real.ElapsedMs(), 0);
}

TEST(VLResult, NormalisesPlainIntegers) {
    struct Case {
        int32_t in, out;
    };
    // Only 0, 1, -1 and -108 pass unchanged. -12100 maps to -108 and -128 to 1; anything else
    // becomes -1, including the positive twins 12100 and 128, so the sign matters.
    const Case cases[] = {{0, 0},    {1, 1},    {-1, -1},       {-108, -108}, {-12100, -108},
                          {-128, 1}, {2, -1},   {-2, -1},       {-107, -1},   {12100, -1},
                          {108, -1}, {128, -1}, {INT32_MIN, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(VLResult(c.in).Value(), c.out) << c.in;
    }
    EXPECT_EQ(VLResult().Value(), 0);
    EXPECT_EQ(VLResult(VLResult::kOutOfMemory), -108);
    EXPECT_TRUE(VLResult(VLResult::kAborted) == 1);
}

VLResult Fold(const std::vector<int32_t>& results) {
    // The total starts as 0, the weakest value, so an empty list yields 0.
    VLResult total;
    for (int32_t r : results) {
        CombineRenderResults(total, VLResult(r));
    }
    return total;
}

TEST(VLResult, FoldPrecedenceIsOrderFree) {
    struct Case {
        std::vector<int32_t> results;
        int32_t expected;
    };
    // -108 outranks -1, which outranks 1, which outranks 0; this order is not numeric.
    const Case cases[] = {
        {{}, 0},     {{0, 0, 0}, 0},           {{1, -1, 0}, -1},
        {{0, 1}, 1}, {{-108, 0, 1, -1}, -108}, {{-1, -108}, -108},
        {{1, 1}, 1},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> order = c.results;
        // next_permutation visits every order only when it starts from the sorted one.
        std::sort(order.begin(), order.end());
        do {
            EXPECT_EQ(Fold(order).Value(), c.expected);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

class RecordingSink : public ProgressUpdateSink {
public:
    std::vector<double> values;
    void Update(double fraction) override { values.push_back(fraction); }
};

TEST(Progress, RangesForwardUnclamped) {
    RecordingSink sink;
    // A fraction f is forwarded as from + f * (to - from), so 2.0 arrives as 0.25 + 2 * 0.5 =
    // 1.25.
    ProgressRange range(&sink, 0.25, 0.75);
    range.Update(0.5);
    range.Update(0.0);
    range.Update(2.0);
    EXPECT_EQ(sink.values, (std::vector<double>{0.5, 0.25, 1.25}));

    ProgressRange unset;
    unset.Update(0.5);  // no target: nothing happens
    EXPECT_EQ(unset.from, 0.0);
    EXPECT_EQ(unset.to, 1.0);

    // Ranges nest: a stage range inside a task range.
    ProgressRange outer(&sink, 0.0, 0.5);
    ProgressRange inner;
    inner.Set(&outer, 0.5, 1.0);
    // The inner range turns 0.5 into 0.75, and the outer one turns that into 0.375. The outer
    // range must outlive the inner one that points to it.
    inner.Update(0.5);
    EXPECT_EQ(sink.values.back(), 0.375);

    RenderStageTaskProgress task;
    EXPECT_EQ(task.Value(), 0.0);
    ProgressUpdateSink& asSink = task;
    asSink.Update(0.4);
    EXPECT_EQ(task.Value(), 0.4);
}

TEST(AbortTesters, StopWhenTold) {
    const DummyAbortTester dummy;
    EXPECT_FALSE(dummy.IsAborted());
    EXPECT_NO_THROW(dummy.Test());

    PreviewRenderAbortTester preview;
    EXPECT_NO_THROW(preview.Test());
    preview.SetAbort();
    EXPECT_TRUE(preview.IsAborted());
    // The reference shows that code knowing only the base type sees later changes of the flag.
    const AbortTester& any = preview;
    EXPECT_THROW(any.Test(), RenderAbortException);
    preview.ClearAbort();
    EXPECT_NO_THROW(any.Test());

    {
        const FinalRenderingAbort first;
        EXPECT_FALSE(first.IsAborted());
        // The flag is static and shared by all instances, and constructing one resets it. Creating
        // another during a render would therefore discard an abort already requested.
        FinalRenderingAbort::SetAborted();
        EXPECT_TRUE(first.IsAborted());
        EXPECT_THROW(first.Test(), RenderException);
    }
    EXPECT_TRUE(FinalRenderingAbort::Aborted());  // stays set after the render
    const FinalRenderingAbort next;               // the next render clears it
    EXPECT_FALSE(next.IsAborted());
    EXPECT_NO_THROW(next.Test());
}

}  // namespace
