// Tool-tip wrapping of descriptions.
#include <gtest/gtest.h>

#include <QStringList>

#include "model/PresetNaming.h"

namespace {

TEST(WrapDescription, ShortTextsStayAndLongOnesBreakAfterTheWordPassingForty) {
    const QString short39(39, QLatin1Char('a'));
    EXPECT_EQ(WrapDescription(short39), short39);
    EXPECT_EQ(WrapDescription("a\n\nb"), "a\n\n b") << "the pair of breaks gains a blank";

    // Five nine-letter words: 49 characters; the fifth takes the line from 40 to 50.
    const QString word = "abcdefghi";
    const QString five = QStringList(5, word).join(' ');
    EXPECT_EQ(WrapDescription(five), "abcdefghi abcdefghi abcdefghi abcdefghi abcdefghi \n");
}

TEST(WrapDescription, ALineBreakInsideAWordKeepsTheBlankAfterTheWord) {
    const QString text =
        "first line of the text\nsecond line that goes on and on and on for a while";
    const QString wrapped = WrapDescription(text);
    EXPECT_TRUE(wrapped.startsWith("first line of the text\nsecond line "))
        << wrapped.toStdString();
    for (const QString& line : wrapped.split('\n')) {
        EXPECT_LE(line.size(), 52) << line.toStdString();
    }
    EXPECT_TRUE(wrapped.endsWith(' ') || wrapped.endsWith('\n'));
}

}  // namespace
