// Tool-tip wrapping of descriptions.
#include <gtest/gtest.h>

#include <QRandomGenerator>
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

// The word-by-word rule, counted in characters, as texts without full-width characters have
// always been wrapped (tool tips and tests were made with it).
QString WrapByWords(const QString& text) {
    QString source = text;
    source.replace("\n\n", "\n\n ");
    if (source.size() < 40) {
        return source;
    }
    QString wrapped;
    qsizetype lineStart = 0;
    for (const QString& word : source.split(' ')) {
        wrapped += word;
        if (word.contains('\n')) {
            lineStart = wrapped.lastIndexOf('\n') + 1;
            if (word.endsWith('\n')) {
                continue;
            }
        }
        wrapped += ' ';
        if (wrapped.size() - lineStart > 40) {
            wrapped += '\n';
            lineStart = wrapped.size();
        }
    }
    return wrapped;
}

TEST(WrapDescription, TextWithoutFullWidthCharactersWrapsAsBefore) {
    // Words, runs of blanks, single and double breaks, over-long words, accented letters.
    const QStringList pieces = {"a",    "film", "grain,", "très",           "\n",      "\n\n", "",
                                "x\ny", "ISO",  "400.",   QString(45, 'w'), "«quote»", "ß",    "-"};
    QRandomGenerator random(51);
    for (int run = 0; run < 400; ++run) {
        QStringList words;
        const int count = random.bounded(1, 30);
        for (int i = 0; i < count; ++i) {
            words.append(pieces[random.bounded(int(pieces.size()))]);
        }
        const QString text = words.join(' ');
        ASSERT_EQ(WrapDescription(text), WrapByWords(text)) << text.toStdString();
    }
}

// Columns of a line: two for a kanji, a kana or full-width punctuation, one for the rest.
int Columns(const QString& line) {
    int columns = 0;
    for (const QChar c : line) {
        columns += c.unicode() >= 0x3000 && c.unicode() < 0xA000 ? 2 : 1;
    }
    return columns;
}

TEST(WrapDescription, JapaneseBreaksAfterItsCommasAndStopsOrBetweenCharactersAtFortyColumns) {
    struct Case {
        QString text;
        QString wrapped;
    };
    for (
        const Case& c : {
            // Nineteen characters: 38 columns, shorter than a line.
            Case{u"直線のトーンカーブ。階調はそのまま。"_qs,
                 u"直線のトーンカーブ。階調はそのまま。"_qs},
            // After the line's last 、 or 。, unless that leaves less than a quarter of a line.
            Case{
                u"クリーミーな肌色、穏やかなコントラスト、細かな粒子の、やわらかなポートレート用ネガ。"_qs,
                u"クリーミーな肌色、穏やかなコントラスト、\n細かな粒子の、\nやわらかなポートレート用ネガ。 "_qs},
            Case{
                u"カラーネガのなだらかなカーブ。シャドウは開き、ハイライトはやわらかく肩に落ちる。"_qs,
                u"カラーネガのなだらかなカーブ。\nシャドウは開き、\nハイライトはやわらかく肩に落ちる。 "_qs},
            Case{u"ISO 50 の、ごく細かく均一で、なめらかな粒子のフィルム。"_qs,
                 u"ISO 50 の、ごく細かく均一で、\nなめらかな粒子のフィルム。 "_qs},
            Case{u"の、ごく細かく均一でなめらかな粒子のフィルム"_qs,
                 u"の、ごく細かく均一でなめらかな粒子のフィ\nルム "_qs},
            // No punctuation: twenty characters a line.
            Case{QString(45, u'あ'),
                 QString(20, u'あ') + '\n' + QString(20, u'あ') + '\n' + QString(5, u'あ') + ' '},
            // A stop or a small kana never starts a line; the stop hangs past the width.
            Case{QString(20, u'あ') + u"。いう"_qs, QString(20, u'あ') + u"。\nいう "_qs},
            Case{QString(19, u'あ') + u"ょっと"_qs + QString(10, u'い'),
                 QString(18, u'あ') + '\n' + u"あょっと"_qs + QString(10, u'い') + ' '},
            // Latin words before Japanese share its line; the blank-separated rule goes on after.
            Case{u"ISO 3200 の高感度フィルムの、荒く目立つ粒子。 暗部に強い。"_qs,
                 u"ISO 3200 の高感度フィルムの、\n荒く目立つ粒子。 暗部に強い。 "_qs},
            // Paragraphs keep their breaks (the blank after them goes, as in Latin text).
            Case{QString(25, u'う') + "\n\n" + QString(25, u'え'),
                 QString(20, u'う') + '\n' + QString(5, u'う') + "\n\n" + QString(20, u'え') +
                     '\n' + QString(5, u'え') + ' '},
        }) {
        const QString wrapped = WrapDescription(c.text);
        EXPECT_EQ(wrapped, c.wrapped) << c.text.toStdString() << "\n" << wrapped.toStdString();
        EXPECT_EQ(QString(wrapped).remove('\n').remove(' '),
                  QString(c.text).remove('\n').remove(' '))
            << "only line breaks and blanks change";
    }
}

TEST(WrapDescription, TranslatedPaneTipsStayWithinTheWidth) {
    const QString tip =
        u"クリックするとパネルを自動的に隠し、中央のプレビューを広く表示します。"
        u"この部分にマウスポインターを重ねるとパネルが再び表示されます。"_qs;
    const QStringList lines = WrapDescription(tip).split('\n');
    EXPECT_GE(lines.size(), 3);
    for (const QString& line : lines) {
        EXPECT_LE(Columns(line.trimmed()), 42) << line.toStdString();
    }
}

}  // namespace
