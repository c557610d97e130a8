// The browser's numbers and rules on their own: search words and matches, thumbnail sizes and
// grid scales, and the keyboard walks over small fixtures.
#include <gtest/gtest.h>

#include "browser/KeyboardWalk.h"
#include "browser/SearchWords.h"
#include "browser/ThumbnailSizes.h"

namespace {

TEST(SearchWords, SplitsOnBlanksAndFullStopsAndKeepsQuotedPhrases) {
    const struct {
        QString text;
        QStringList words;
    } cases[] = {
        {"mono \"warm tone\".x", {"mono", "warm tone", "x"}},
        {"ab\"cd ef\"", {"abcd ef"}},
        {"\" spaced \"", {" spaced "}},
        {"open \"unclosed quote", {"open", "unclosed quote"}},
        {"...", {}},
        {"\"", {}},
        {"\"\"", {}},
        {"tab\there", {"tab\there"}},
        {"a..b", {"a", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitSearchWords(c.text), c.words) << c.text.toStdString();
    }
}

TEST(SearchWords, AWordMatchesAtItsFirstOccurrenceOnlyAtAWordStart) {
    const struct {
        QString word;
        QString text;
        bool match;
    } cases[] = {
        {"port", "Classic Portrait Portrait", true},
        {"port", "Sunny-port Anything", true},
        {"port", "Sunny-port", true},
        {"port", "Film Sport Film Sport Film", false},  // first occurrence follows S
        {"port", "Sport port", false},                  // later occurrences do not count
        {"POR", "Classic Portrait", true},
        {"warm tone", "Sepia warm tone", true},
        {"x", "Category Name", false},
        {"7", "Set 100 7x", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SearchWordMatches(c.word, c.text), c.match)
            << c.word.toStdString() << " in " << c.text.toStdString();
    }
}

TEST(ThumbnailSizes, BaseSizeFollowsTheImageShape) {
    const struct {
        double width, height, w0, h0, boxWidth;
    } cases[] = {
        {3000, 1000, 80, 80.0 / 3.0, 80},
        {2000, 1000, 80, 40, 80},
        {1000, 2000, 80, 160, 80},  // ratio exactly 0.5 keeps the base width
        {999, 2000, 29.97, 60, 60},
        {0, 0, 80, 80, 80},  // no usable rectangle measures as the 500 x 500 square
        {500, 500, 80, 80, 80},
    };
    for (const auto& c : cases) {
        const QSizeF base = BaseThumbnailSize(c.width, c.height);
        EXPECT_NEAR(base.width(), c.w0, 1e-9) << c.width << " x " << c.height;
        EXPECT_NEAR(base.height(), c.h0, 1e-9) << c.width << " x " << c.height;
        EXPECT_DOUBLE_EQ(ThumbnailBox(base).width(), c.boxWidth);
    }
    EXPECT_DOUBLE_EQ(ThumbnailBox({40, 10}).width(), 60);
    EXPECT_DOUBLE_EQ(ThumbnailBox({40, 10}).height(), 15);
}

TEST(ThumbnailSizes, GridScaleAndPixelExtents) {
    EXPECT_FLOAT_EQ(GridScale(500, 3, 80), 1.875f);
    EXPECT_FLOAT_EQ(GridScale(500, 2, 80), 2.875f);
    const struct {
        double length;
        int pixels;
    } cases[] = {{0.0, 1}, {0.4, 1}, {0.5, 1}, {1.5, 2}, {2.5, 3}, {149.99, 150}, {50.0, 50}};
    for (const auto& c : cases) {
        EXPECT_EQ(PixelExtent(c.length), c.pixels) << c.length;
    }
}

// Two categories of three columns: 0 holds five presets (rows 0 1 2 / 0 1), 1 holds one, 2
// holds four (0 1 2 / 0).
std::vector<WalkEntry> Grid() {
    return {{0, true, 0}, {0, true, 1}, {0, true, 2}, {0, true, 0}, {0, true, 1},
            {1, true, 0}, {2, true, 0}, {2, true, 1}, {2, true, 2}, {2, true, 0}};
}

TEST(KeyboardWalk, RightAndLeftWrapAndSkipHiddenEntries) {
    std::vector<WalkEntry> entries = Grid();
    EXPECT_EQ(WalkNext(entries, 9), 0);
    EXPECT_EQ(WalkPrevious(entries, 0), 9);
    EXPECT_EQ(WalkNext(entries, -1), 0);      // nothing selected: the first
    EXPECT_EQ(WalkPrevious(entries, -1), 9);  // and the last
    entries[1].visible = false;
    EXPECT_EQ(WalkNext(entries, 0), 2);
    EXPECT_EQ(WalkPrevious(entries, 2), 0);

    std::vector<WalkEntry> one = Grid();
    for (WalkEntry& entry : one) {
        entry.visible = false;
    }
    EXPECT_EQ(WalkNext(one, 0), -1);
    EXPECT_EQ(WalkPrevious(one, 0), -1);
    one[4].visible = true;
    EXPECT_EQ(WalkNext(one, 4), 4);  // the only visible one is itself: nothing changes
    EXPECT_EQ(WalkPrevious(one, 4), 4);
}

TEST(KeyboardWalk, DownAndUpKeepTheColumnAcrossCategories) {
    const std::vector<WalkEntry> entries = Grid();
    EXPECT_EQ(WalkDown(entries, 1, 1), 4);   // straight below
    EXPECT_EQ(WalkDown(entries, 2, 2), 5);   // into the one-preset category
    EXPECT_EQ(WalkDown(entries, 5, 2), 8);   // remembered column 2, not column 0
    EXPECT_EQ(WalkDown(entries, 9, 0), 0);   // second pass from the top
    EXPECT_EQ(WalkDown(entries, -1, 0), 0);  // nothing selected: the first preset
    EXPECT_EQ(WalkUp(entries, -1, 0), 9);    // first entry of the last row
    EXPECT_EQ(WalkUp(entries, 8, 2), 5);     // previous category's only preset
    EXPECT_EQ(WalkUp(entries, 5, 2), 2);     // passes over the short last row
    EXPECT_EQ(WalkUp(entries, 0, 0), 9);     // wraps to the end
    // A remembered column beyond the last one (after 3 columns became 2) matches nothing:
    // down takes the next category's last entry, up the previous one's first.
    EXPECT_EQ(WalkDown(entries, 5, 4), 9);
    EXPECT_EQ(WalkUp(entries, 6, 4), 5);
    EXPECT_EQ(WalkUp(entries, 5, 4), 0);
}

}  // namespace
