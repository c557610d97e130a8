// Setting files: the exact written layout, round trips, every row of the
// failure table, value conversions, locale tags and the choice of the
// localised texts, and hostile documents.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <climits>

#include "ModelTestSupport.h"
#include "model/SettingFile.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with content they know to be there.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves this helper but not the test that called it; the test is marked as failed
// and runs on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A setting document with the given setting attributes, lang elements and
// param elements.
QString Document(const QString& settingAttributes, const QString& langs, const QString& params) {
    // All three texts go in with one arg call, so a percent sequence inside one of them is not
    // taken for a placeholder of the next.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<setting %1>"
               "<languages>%2</languages><parameters>%3</parameters></setting>\n")
        .arg(settingAttributes, langs, params);
}

const QString kHeader = QStringLiteral("set=\"Emulsor 5\" filter=\"Emulsor\" vlxml_version=\"1\"");
const QString kEnglish = QStringLiteral(
    "<lang locale=\"en_us\" name=\"Name\" category=\"Category\" desc=\"Description\"/>");

// The text is put in as it stands, without escaping, which lets tests pass entity references such
// as "&j;". The key is printed signed, so this suits keys without the high bit.
QString Param(int key, const QString& text) {
    return QStringLiteral("<param keyid=\"%1\">%2</param>").arg(key).arg(text);
}

// The inserts come after the filling, so they replace whatever defaults it set for these keys. The
// texts hold quotes, angle brackets, an ampersand and a line break, which the writer must escape,
// and the description has no Japanese entry, so one locale is incomplete on purpose.
ParameterSet Defaults(int mode) {
    ParameterSet set;
    TestFilter()->FillDefaultParameters(set);
    set.insert(Key::FiMO, mode);
    set.insert(Key::SEls, QVariantMap{{"en-us", "Soft Portrait"}, {"ja-jp", "ソフト"}});
    set.insert(Key::SElc, QVariantMap{{"en-us", "Portrait & People"}, {"ja-jp", "人物"}});
    set.insert(Key::SEld, QVariantMap{{"en-us", "A \"warm\" <soft> look\nover two lines"}});
    return set;
}

// GoogleTest makes a new fixture for each test, so each has an empty folder of its own, removed
// with its contents when the fixture goes.
class SettingFileTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(SettingFileTest, WrittenFileHasTheExactLayout) {
    ParameterSet set = EmptySettingsRecord();
    set.insert(Key::SEls, QVariantMap{{"en-us", "Warm & Soft"}, {"ja-jp", "暖かい"}});
    // The name map decides which locales are written. "de-de" has a category but no name and gets
    // no lang element, while "ja-jp" has a name but no description and gets an empty desc.
    set.insert(Key::SElc,
               QVariantMap{{"en-us", "Portrait & People"}, {"ja-jp", "人物"}, {"de-de", "Orphan"}});
    set.insert(Key::SEld, QVariantMap{{"en-us", "A \"warm\" look <soft>"}});
    set.insert(Key::FiMO, Code::m7bw);
    set.insert(Key::TLpr, 25);
    set.insert(Key::BW1c, QString("RGB: 252 202 0 "));
    set.insert(Key::BWcc, QString("0 40 -10 0 -40 10"));
    set.insert(Key::CFbr, 8.51);
    set.insert(Key::CFsl, false);
    set.insert(Key::CGsa, 0.7);
    set.insert(Key::CFsb, 5);     // colour film only
    set.insert(Key::FUsC, true);  // never stored
    set.insert(Key::SEmo, true);  // string form only
    set.insert(Key::SEus, true);  // string form only
    set.insert(Key::SEna, QString("Warm & Soft"));

    const QString path = Path("layout.f1s");
    ASSERT_TRUE(SaveSettingFile(path, set, QStringLiteral("Emulsor")));
    // The parameters stand in ascending key order, not in the order of the inserts: TLpr went in
    // early but comes last with 1414295666. The comment above each one is its registered display
    // name. The chosen name under SEna is not written, since the lang elements already carry it.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<setting set=\"Emulsor 5\" filter=\"Emulsor\" vlxml_version=\"1\">\n"
        "    <languages>\n"
        "        <lang locale=\"en_us\" name=\"Warm &amp; Soft\" category=\"Portrait &amp; "
        "People\" desc=\"A &quot;warm&quot; look &lt;soft&gt;\"/>\n"
        "        <lang locale=\"ja_jp\" name=\"\xE6\x9A\x96\xE3\x81\x8B\xE3\x81\x84\" "
        "category=\"\xE4\xBA\xBA\xE7\x89\xA9\" desc=\"\"/>\n"
        "    </languages>\n"
        "    <parameters>\n"
        "        <!--Ink 1 Color-->\n"
        "        <param keyid=\"1113010531\">RGB: 252 202 0 </param>\n"
        "        <!--Color Converter-->\n"
        "        <param keyid=\"1113023331\">0 40 -10 0 -40 10</param>\n"
        "        <!--Blur Radius-->\n"
        "        <param keyid=\"1128686194\">8.51</param>\n"
        "        <!--Sharpen Brightness Only-->\n"
        "        <param keyid=\"1128690540\">false</param>\n"
        "        <!--Absolute Grain Size-->\n"
        "        <param keyid=\"1128756065\">0.7</param>\n"
        "        <!--Filter Mode-->\n"
        "        <param keyid=\"1181306191\">1832346231</param>\n"
        "        <!--Protect Center-->\n"
        "        <param keyid=\"1414295666\">25</param>\n"
        "    </parameters>\n"
        "</setting>\n";
    const QByteArray written = ReadBytes(path);
    EXPECT_EQ(written.toStdString(), expected.toStdString());
    // The file has no byte order mark and plain line feeds, so its bytes do not depend on the
    // platform that wrote it.
    EXPECT_FALSE(written.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(written.contains('\r'));
}

TEST_F(SettingFileTest, DefaultSettingReadsBackEqual) {
    for (const int mode : {Code::m7cf, Code::m7bw}) {
        SCOPED_TRACE(ParameterKeyText(mode).toStdString());
        ParameterSet original = Defaults(mode);
        // The value has 15 significant digits, so a writer using fewer would read back a different
        // double and fail the comparison.
        original.insert(Key::CFbr, 1.23456789012345);  // needs all 15 digits
        original.insert(Key::SEmo, true);
        const QString path = Path("roundtrip.f1s");
        ASSERT_TRUE(SaveSettingFile(path, original, QStringLiteral("Emulsor")));

        ParameterSet read = EmptySettingsRecord();
        ASSERT_TRUE(ReadSettingFile(path, read));

        // What the file is expected to carry: the keys of the mode without the
        // file-excluded flags; the readers add the chosen texts.
        ParameterSet expected = original;
        // The expectation is built in the same order as a save and a read: cut down to the keys of
        // the mode, drop the two flags a file leaves out, then set the texts. The Japanese
        // description is an empty string and not absent, because the file holds desc="" for it.
        TestFilter()->KeepParametersOfMode(expected);
        expected.remove(Key::SEmo);
        expected.remove(Key::SEus);
        expected.insert(Key::SEls, original.value(Key::SEls));
        expected.insert(Key::SElc, original.value(Key::SElc));
        expected.insert(Key::SEld,
                        QVariantMap{{"en-us", original.value(Key::SEld).toMap().value("en-us")},
                                    {"ja-jp", QString()}});
        expected.insert(Key::SEna, QString("Soft Portrait"));
        expected.insert(Key::SEca, QString("Portrait & People"));
        expected.insert(Key::SEde, QString("A \"warm\" <soft> look\nover two lines"));
        EXPECT_EQ(read, expected);
        // Equal sets do not prove equal types, as QVariant treats an int and a double of the same
        // value as equal, so each type is compared as well.
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            EXPECT_EQ(it->metaType().id(), expected.value(it.key()).metaType().id())
                << ParameterKeyText(it.key()).toStdString();
        }
    }
}

TEST_F(SettingFileTest, FilterModeDecidesWhichKeysAreWritten) {
    const QString bwPath = Path("bw.f1s");
    ASSERT_TRUE(SaveSettingFile(bwPath, Defaults(Code::m7bw), QStringLiteral("Emulsor")));
    const QString bw = QString::fromUtf8(ReadBytes(bwPath));
    // These keys must be missing from a black and white file, whether they belong to the colour
    // film or are not stored at all, even though the defaults were filled in without regard to the
    // mode.
    for (const int key : {Key::PRsa, Key::CFsb, Key::CShi, Key::FUsC, Key::TxMO, Key::NLnl}) {
        EXPECT_FALSE(bw.contains(QStringLiteral("keyid=\"%1\"").arg(key)))
            << ParameterKeyText(key).toStdString();
    }
    for (const int key : {Key::PRcc, Key::BWcc, Key::RndS, Key::OvIn}) {
        EXPECT_TRUE(bw.contains(QStringLiteral("keyid=\"%1\"").arg(key)))
            << ParameterKeyText(key).toStdString();
    }

    // Without FiMO every stored key is written, unknown ones too, in signed order.
    ParameterSet set = EmptySettingsRecord();
    set.insert(Key::SEls, QVariantMap{{"en-us", "Name"}});
    // The top bit is set, so the key is negative as an int and sorts before the others, although
    // the file shows it as 4026531841, the largest number there.
    const int negative = static_cast<int>(0xF0000001u);
    set.insert(negative, QString("first"));
    set.insert(ParameterKey("zUnk"), 9);
    set.insert(Key::CFsb, 1);
    set.insert(Key::BWcc, QString("1 2 3 4 5 6"));
    set.insert(Key::FUsC, true);
    QString text;
    ASSERT_TRUE(SettingToXmlString(set, text, QStringLiteral("Emulsor")));
    // The cast matches the unsigned form in the text. A missing key gives -1, which is less than
    // any position, so the first key is checked for presence before the comparisons; from there
    // each "less than" also proves that the next key was found.
    const auto at = [&text](int key) {
        return text.indexOf(QStringLiteral("keyid=\"%1\"").arg(static_cast<quint32>(key)));
    };
    EXPECT_GE(at(negative), 0);
    EXPECT_LT(at(negative), at(Key::BWcc));
    EXPECT_LT(at(Key::BWcc), at(Key::CFsb));
    EXPECT_LT(at(Key::CFsb), at(ParameterKey("zUnk")));
    // A negative position means the flag was not written: a missing filter mode does not let keys
    // through that are marked as not stored.
    EXPECT_LT(at(Key::FUsC), 0);
    // Unknown keys have no display name, so no comment precedes them.
    EXPECT_TRUE(text.contains(QStringLiteral("</param>\n        <param keyid=\"%1\">9</param>")
                                  .arg(ParameterKey("zUnk"))));
}

TEST_F(SettingFileTest, KeysWithTheHighBitAreWrittenUnsignedAndReadBack) {
    ParameterSet set = Defaults(Code::m7cf);
    set.remove(Key::FiMO);  // every stored key is written, unknown ones too
    const int high = static_cast<int>(0xC1425763u);
    set.insert(high, QString("kept"));
    const QString path = Path("high.f1s");
    ASSERT_TRUE(SaveSettingFile(path, set, QStringLiteral("Emulsor")));
    const QString file = QString::fromUtf8(ReadBytes(path));
    EXPECT_TRUE(file.contains(QStringLiteral("<param keyid=\"3242350435\">kept</param>")));
    // A minus sign would cost more than this one key: the full reader refuses a negative keyid and
    // empties the whole set, as the failure table shows.
    EXPECT_FALSE(file.contains(QStringLiteral("keyid=\"-")));

    ParameterSet read = EmptySettingsRecord();
    ASSERT_TRUE(ReadSettingFile(path, read));
    EXPECT_EQ(read.value(Key::CFsb), set.value(Key::CFsb));
    QString name, category, description;
    int mode = -1;
    // The header reader succeeds although a mode was asked for and the file has none. The key with
    // the high bit sorts first in the file, so it must also cope with that one while looking for
    // the mode.
    EXPECT_TRUE(
        ReadSettingInfo(path, QStringLiteral("Emulsor"), name, category, description, &mode));
}

// The two flags describe a setting in use, so they travel in the string form, while a file saved
// from the same set leaves them out.
TEST_F(SettingFileTest, StringFormKeepsTheUserAndModifiedFlags) {
    ParameterSet set = Defaults(Code::m7cf);
    set.insert(Key::SEus, true);
    set.insert(Key::SEmo, true);
    QString text;
    ASSERT_TRUE(SettingToXmlString(set, text, QStringLiteral("Emulsor")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("keyid=\"%1\">true<").arg(Key::SEus)));
    EXPECT_TRUE(text.contains(QStringLiteral("keyid=\"%1\">true<").arg(Key::SEmo)));

    ParameterSet read = EmptySettingsRecord();
    ASSERT_TRUE(ReadSettingString(text, read));
    EXPECT_EQ(read.value(Key::SEus), QVariant(true));
    EXPECT_EQ(read.value(Key::SEmo), QVariant(true));

    const QString path = Path("flags.f1s");
    ASSERT_TRUE(SaveSettingFile(path, set, QStringLiteral("Emulsor")));
    const QString file = QString::fromUtf8(ReadBytes(path));
    EXPECT_FALSE(file.contains(QStringLiteral("keyid=\"%1\"").arg(Key::SEus)));
    EXPECT_FALSE(file.contains(QStringLiteral("keyid=\"%1\"").arg(Key::SEmo)));
}

// Saving does not need any texts, but reading does: with no lang element there is no name to
// choose and the result is false. This is not a parse error, so the set is not emptied and the
// parameter stays.
TEST_F(SettingFileTest, WithoutLocaleMapsTheFileReadsBackFalse) {
    ParameterSet set;
    set.insert(Key::FiMO, Code::m7cf);
    set.insert(Key::OvIn, 80);
    const QString path = Path("nolang.f1s");
    ASSERT_TRUE(SaveSettingFile(path, set, QStringLiteral("Emulsor")));
    EXPECT_TRUE(ReadBytes(path).contains("    <languages/>\n"));
    ParameterSet read = EmptySettingsRecord();
    EXPECT_FALSE(ReadSettingFile(path, read));
    EXPECT_EQ(read.value(Key::OvIn), QVariant(80));  // parameters read are kept
}

TEST_F(SettingFileTest, SavingCreatesMissingFolders) {
    // None of the three folders exists yet, so the save has to make the whole chain.
    const QString path = Path("a/b/c/new.f1s");
    ASSERT_TRUE(SaveSettingFile(path, Defaults(Code::m7cf), QStringLiteral("Emulsor")));
    ParameterSet read = EmptySettingsRecord();
    EXPECT_TRUE(ReadSettingFile(path, read));
}

TEST_F(SettingFileTest, FailedSaveLeavesTheOldFileAndReportsFailure) {
    const QString path = Path("keep.f1s");
    ASSERT_TRUE(SaveSettingFile(path, Defaults(Code::m7cf), QStringLiteral("Emulsor")));
    const QByteArray before = ReadBytes(path);

    // A character XML cannot carry makes the writer fail half way.
    ParameterSet bad = Defaults(Code::m7cf);
    // XML 1.0 has no way to carry this character, not even as a reference, so the failure comes
    // after part of the document has been produced. The old file must survive that.
    bad.insert(Key::CFwc, QString("RGB: 1 2 3") + QChar(0x1));
    EXPECT_FALSE(SaveSettingFile(path, bad, QStringLiteral("Emulsor")));
    EXPECT_EQ(ReadBytes(path), before);
    // This also proves that no half-written or temporary file is left. It has to run before the
    // next step, which puts a second file into the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"keep.f1s"});

    // A folder that cannot be made (a file stands in its place).
    WriteBytes(Path("plain"), "x");
    EXPECT_FALSE(SaveSettingFile(Path("plain/sub.f1s"), Defaults(Code::m7cf), "Emulsor"));
}

// An XML parser turns a raw carriage return into a line feed, so it survives only when written as
// a character reference. One value is element text with a lone return at its end, the other an
// attribute, where a raw line break would even become a blank.
TEST_F(SettingFileTest, CarriageReturnsSurviveARoundTrip) {
    ParameterSet set = Defaults(Code::m7cf);
    set.insert(Key::VGce, QString("0.5\r\n0.5\r"));
    set.insert(Key::SEld, QVariantMap{{"en-us", "line\r\nline"}});
    QString text;
    ASSERT_TRUE(SettingToXmlString(set, text, QStringLiteral("Emulsor")));
    ParameterSet read = EmptySettingsRecord();
    ASSERT_TRUE(ReadSettingString(text, read));
    EXPECT_EQ(read.value(Key::VGce), QVariant(QString("0.5\r\n0.5\r")));
    EXPECT_EQ(read.value(Key::SEde), QVariant(QString("line\r\nline")));
}

// Each row of the failure table, for the full reader and the header reader.
TEST_F(SettingFileTest, FailureTable) {
    // A row holds one document and the outcome of three reads: the full reader, the header reader,
    // and the header reader asked for the filter mode. The last two flags tell how a failure
    // leaves the caller's data, which differs between a refusal and a broken document.
    struct Case {
        const char* what;
        QString document;
        bool fullResult;
        bool fullSetEmptied;  // not even the locale maps remain
        bool headerResult;
        bool headerWithModeResult;
        bool headerNamesEmptied;  // false: outputs untouched (when it fails)
    };
    const QString fimo = Param(Key::FiMO, QString::number(Code::m7bw));
    // The readers differ in strictness. A document of another product or filter is read in full
    // but refused by the header reader. A bad keyid fails the full read, yet the header reader
    // minds it only when it looks for the mode. A wrong closing tag after the languages fails
    // both. The truncated row ends inside the lang element.
    const Case cases[] = {
        {"accepted", Document(kHeader, kEnglish, fimo), true, false, true, true, false},
        {"version 1.0",
         Document("set=\"Emulsor 5\" filter=\"Emulsor\" vlxml_version=\"1.0\"", kEnglish, fimo),
         true, false, true, true, false},
        {"version 2",
         Document("set=\"Emulsor 5\" filter=\"Emulsor\" vlxml_version=\"2\"", kEnglish, fimo),
         false, false, false, false, false},
        {"version empty",
         Document("set=\"Emulsor 5\" filter=\"Emulsor\" vlxml_version=\"\"", kEnglish, fimo), false,
         false, false, false, false},
        {"version missing", Document("set=\"Emulsor 5\" filter=\"Emulsor\"", kEnglish, fimo), false,
         false, false, false, false},
        {"other product",
         Document("set=\"Emulsor 4\" filter=\"Emulsor\" vlxml_version=\"1\"", kEnglish, fimo), true,
         false, false, false, true},
        {"other filter",
         Document("set=\"Emulsor 5\" filter=\"Tone\" vlxml_version=\"1\"", kEnglish, fimo), true,
         false, false, false, true},
        {"malformed", Document(kHeader, kEnglish, fimo).replace("</parameters>", "</params>"),
         false, true, false, false, true},
        {"truncated", Document(kHeader, kEnglish, fimo).left(150), false, true, false, false, true},
        {"keyid not a number",
         Document(kHeader, kEnglish, Param(Key::OvIn, "5") + "<param keyid=\"x\">1</param>"), false,
         true, true, false, false},
        {"keyid negative", Document(kHeader, kEnglish, "<param keyid=\"-5\">1</param>"), false,
         true, true, false, false},
        {"int value not a number", Document(kHeader, kEnglish, Param(Key::OvIn, "many") + fimo),
         true, false, true, true, false},
        {"filter mode not a number", Document(kHeader, kEnglish, Param(Key::FiMO, "bw")), true,
         false, true, false, false},
        {"unknown key", Document(kHeader, kEnglish, Param(ParameterKey("zUnk"), "1") + fimo), true,
         false, true, true, false},
        {"no usable lang",
         Document(kHeader, "<lang locale=\"en_us\" name=\"\" category=\"C\"/><lang name=\"N\"/>",
                  fimo),
         false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterSet set = EmptySettingsRecord();
        // This value tells a set that was emptied from one that was left alone: a parse error
        // removes it, while a refused version or a lack of usable names keeps it.
        set.insert(Key::TLop, 55);  // something the caller already had
        EXPECT_EQ(ReadSettingString(c.document, set), c.fullResult);
        if (c.fullSetEmptied) {
            EXPECT_TRUE(set.isEmpty());
        } else {
            EXPECT_EQ(set.value(Key::TLop), QVariant(55));
            EXPECT_TRUE(set.contains(Key::SEls));
        }

        const QString path = Path("case.f1s");
        WriteBytes(path, c.document.toUtf8());
        for (const bool wantMode : {false, true}) {
            SCOPED_TRACE(wantMode ? "with filter mode" : "without filter mode");
            // The marker texts show whether an output was written. On some failures name and
            // category are cleared while the description keeps its marker; on others all three
            // stay as they were, and so does the mode.
            QString name = "untouched", category = "untouched", description = "untouched";
            int mode = -7;
            const bool result = ReadSettingInfo(path, QStringLiteral("Emulsor"), name, category,
                                                description, wantMode ? &mode : nullptr);
            EXPECT_EQ(result, wantMode ? c.headerWithModeResult : c.headerResult);
            if (result) {
                EXPECT_EQ(name, QStringLiteral("Name"));
                EXPECT_EQ(category, QStringLiteral("Category"));
                EXPECT_EQ(description, QStringLiteral("Description"));
                // The mode is compared when the document carries the black and white code, the
                // number that stands for "m7bw" in decimal.
                if (wantMode && c.document.contains(QStringLiteral("1832346231"))) {
                    EXPECT_EQ(mode, Code::m7bw);
                }
            } else if (c.headerNamesEmptied) {
                EXPECT_TRUE(name.isEmpty());
                EXPECT_TRUE(category.isEmpty());
                EXPECT_EQ(description, QStringLiteral("untouched"));
            } else {
                EXPECT_EQ(name, QStringLiteral("untouched"));
                EXPECT_EQ(category, QStringLiteral("untouched"));
                EXPECT_EQ(mode, -7);
            }
        }
    }
}

// The version is known only once the setting element is reached, and here a lang element comes
// before it. The refusal stops the reading without a parse error, so the name already taken stays
// in the set.
TEST_F(SettingFileTest, VersionRefusalKeepsWhatWasReadBefore) {
    const QString document = QStringLiteral(
        "<root><lang locale=\"en_us\" name=\"Early\"/><setting vlxml_version=\"2\"/></root>");
    ParameterSet set = EmptySettingsRecord();
    EXPECT_FALSE(ReadSettingString(document, set));
    EXPECT_EQ(set.value(Key::SEls).toMap().value("en-us"), QVariant(QString("Early")));
}

// A file that cannot be opened leaves the set as it was, unlike a malformed one, which empties it.
// A caller can therefore keep its old values after this failure.
TEST_F(SettingFileTest, MissingFilesAreReportedAndTouchNothing) {
    ParameterSet set = EmptySettingsRecord();
    set.insert(Key::OvIn, 3);
    const ParameterSet before = set;
    EXPECT_FALSE(ReadSettingFile(Path("missing.f1s"), set));
    EXPECT_EQ(set, before);
    QString name = "n", category = "c", description = "d";
    int mode = 1;
    EXPECT_FALSE(
        ReadSettingInfo(Path("missing.f1s"), QString(), name, category, description, &mode));
    EXPECT_EQ(name, QStringLiteral("n"));
    EXPECT_EQ(category, QStringLiteral("c"));
    EXPECT_EQ(mode, 1);
}

// An empty filter name switches the filter check off, so a "Tone" file passes here, while the
// failure table shows the same header refused when "Emulsor" is expected.
TEST_F(SettingFileTest, HeaderReaderWithoutExpectedFilterAcceptsAnyFilter) {
    const QString path = Path("tone.f1s");
    WriteBytes(
        path, Document("set=\"Emulsor 5\" filter=\"Tone\" vlxml_version=\"1\"", kEnglish, QString())
                  .toUtf8());
    QString name, category, description;
    EXPECT_TRUE(ReadSettingInfo(path, QString(), name, category, description));
    EXPECT_TRUE(ReadSettingInfo(path, QStringLiteral("Tone"), name, category, description));
    EXPECT_EQ(name, QStringLiteral("Name"));
}

TEST_F(SettingFileTest, ValueTextsAreReadByTheRegisteredType) {
    struct Case {
        int key;
        const char* text;
        QVariant expected;  // invalid: the key stays unset
    };
    // Int values lose their fraction towards zero, so -3.9 gives -3, and the range is applied
    // afterwards: 12 becomes 20 for OvIn. Flags are true for the exact text "true" and false for
    // other text, "1" included. Decimals need a point, so "8,5" is no number.
    const Case cases[] = {
        {Key::CFwa, "12.7", QVariant(12)},
        {Key::CFwa, "-3.9", QVariant(-3)},
        // Numbers beyond the control's range (-100..100) read as its nearer end.
        {Key::CFwa, "1e300", QVariant(100)},
        {Key::CFwa, "-1e300", QVariant(-100)},
        {Key::OvIn, "12", QVariant(20)},
        {Key::OvIn, "many", QVariant()},
        {Key::OvIn, "nan", QVariant()},
        {Key::CFbr, "8.51", QVariant(8.51)},
        {Key::CFbr, "25", QVariant(25.0)},
        {Key::CFbr, "inf", QVariant()},
        {Key::CFbr, "8,5", QVariant()},
        {Key::CFsl, "true", QVariant(true)},
        {Key::CFsl, "True", QVariant(false)},
        {Key::CFsl, "1", QVariant(false)},
        {Key::CFfc, " ", QVariant(QString(" "))},
        {Key::CFfc, "RGB: 255 132 0 ", QVariant(QString("RGB: 255 132 0 "))},
        {Key::SEls, "text", QVariant(QVariantMap{{"en-us", "Name"}})},  // not read from a param
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        ParameterSet set = EmptySettingsRecord();
        ASSERT_TRUE(ReadSettingString(Document(kHeader, kEnglish, Param(c.key, c.text)), set));
        if (c.expected.isValid()) {
            EXPECT_EQ(set.value(c.key), c.expected);
            EXPECT_EQ(set.value(c.key).metaType(), c.expected.metaType());
        } else {
            // A number that cannot be read leaves the key unset instead of giving it the default,
            // which differs from BoundToRanges on a value already in a set.
            EXPECT_FALSE(set.contains(c.key));
        }
    }

    // An empty param leaves the value as it was; a later param wins.
    ParameterSet set = EmptySettingsRecord();
    // A param without content is skipped, so the earlier text stays, whereas a param holding a
    // single blank does replace it, as the table above shows.
    set.insert(Key::CFfc, QString("before"));
    ASSERT_TRUE(ReadSettingString(Document(kHeader, kEnglish,
                                           QStringLiteral("<param keyid=\"%1\"/>").arg(Key::CFfc) +
                                               Param(Key::OvIn, "30") + Param(Key::OvIn, "40")),
                                  set));
    EXPECT_EQ(set.value(Key::CFfc), QVariant(QString("before")));
    EXPECT_EQ(set.value(Key::OvIn), QVariant(40));
}

// Tags are brought to one form on reading, so "en_US" and "JA_jp" become "en-us" and "ja-jp" and
// are found whatever their spelling in the file. The Japanese element has no category, and its map
// entry is an empty text instead of being absent.
TEST_F(SettingFileTest, LocaleTagsAreLowerCaseWithHyphensInsideAndUnderscoresInFiles) {
    const QString document =
        Document(kHeader,
                 "<lang locale=\"en_US\" name=\"Name\" category=\"Cat\" desc=\"D\"/>"
                 "<lang locale=\"JA_jp\" name=\"Namae\"/>",
                 QString());
    ParameterSet set = EmptySettingsRecord();
    ASSERT_TRUE(ReadSettingString(document, set));
    EXPECT_EQ(set.value(Key::SEls).toMap().keys(), (QStringList{"en-us", "ja-jp"}));
    EXPECT_EQ(set.value(Key::SElc).toMap().value("ja-jp"), QVariant(QString()));
    QString text;
    ASSERT_TRUE(SettingToXmlString(set, text, QStringLiteral("Emulsor")));
    EXPECT_TRUE(text.contains(QStringLiteral("locale=\"en_us\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("locale=\"ja_jp\"")));
}

TEST_F(SettingFileTest, LocalisedTextsFollowTheUiLanguageThenEnglishThenTheFirstTag) {
    // Japanese stands before French here, so the third row can tell the first tag in text order
    // from the first element in the file.
    const QString langs = QStringLiteral(
        "<lang locale=\"ja_jp\" name=\"J\" category=\"JC\" desc=\"JD\"/>"
        "<lang locale=\"fr_fr\" name=\"F\" category=\"FC\" desc=\"FD\"/>");
    const QString english =
        QStringLiteral("<lang locale=\"en_us\" name=\"E\" category=\"EC\" desc=\"ED\"/>");
    struct Case {
        const char* uiLocale;
        QString langs;
        const char* name;
        const char* category;
        const char* description;
    };
    const Case cases[] = {
        {"ja_JP", langs + english, "J", "JC", "JD"},
        {"de_DE", langs + english, "E", "EC", "ED"},
        {"de_DE", langs, "F", "FC", "FD"},  // "fr-fr" is first in text order
        {"C", langs + english, "E", "EC", "ED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uiLocale);
        // The language must be set before the read, because the reader picks the texts while it
        // runs. The object lives for one pass of the loop and puts the default back before the
        // next case.
        const UiLanguage language(c.uiLocale);
        ParameterSet set = EmptySettingsRecord();
        ASSERT_TRUE(ReadSettingString(Document(kHeader, c.langs, QString()), set));
        EXPECT_EQ(set.value(Key::SEna), QVariant(QString(c.name)));
        EXPECT_EQ(set.value(Key::SEca), QVariant(QString(c.category)));
        EXPECT_EQ(set.value(Key::SEde), QVariant(QString(c.description)));

        // The header reader must choose the same texts as the full reader, or a list built from
        // headers would show another name than the loaded setting.
        const QString path = Path("header.f1s");
        WriteBytes(path, Document(kHeader, c.langs, QString()).toUtf8());
        QString name, category, description;
        ASSERT_TRUE(ReadSettingInfo(path, QStringLiteral("Emulsor"), name, category, description));
        EXPECT_EQ(name, QString(c.name));
        EXPECT_EQ(category, QString(c.category));
        EXPECT_EQ(description, QString(c.description));
    }

    // With no locale to choose from, name and category are set to empty texts but the description
    // is left alone, the same pattern the header reader shows when it finds no usable name.
    ParameterSet none = EmptySettingsRecord();
    none.insert(Key::SEde, QString("kept"));
    EXPECT_FALSE(SelectLocalizedSettingText(none));
    EXPECT_EQ(none.value(Key::SEna), QVariant(QString()));
    EXPECT_EQ(none.value(Key::SEca), QVariant(QString()));
    EXPECT_EQ(none.value(Key::SEde), QVariant(QString("kept")));
}

TEST_F(SettingFileTest, HostileDocumentsNeverCrashAndLeaveNoHalfSet) {
    QString laughs =
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE setting [<!ENTITY a \"aaaaaaaaaa\">");
    // Each entity is ten times the one before: "a" has 10 characters, "b" 100, and "j" would come
    // to ten thousand million if it were expanded in full.
    for (int i = 1; i < 10; ++i) {
        laughs += QStringLiteral("<!ENTITY %1 \"&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;\">")
                      .arg(QChar('a' + i))
                      .arg(QChar('a' + i - 1));
    }
    laughs += QStringLiteral("]><setting vlxml_version=\"1\">") + kEnglish +
              Param(Key::CFfc, "&j;") + QStringLiteral("</setting>");

    // The entity names a file outside the document; its content must not end up in the parameter
    // value, which the check for "root:" in the loop looks for.
    const QString external =
        QStringLiteral(
            "<?xml version=\"1.0\"?><!DOCTYPE setting [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
            "<setting vlxml_version=\"1\">") +
        kEnglish + Param(Key::CFfc, "&x;") + QStringLiteral("</setting>");

    // Twenty thousand elements are opened and none is closed, which tests the depth of nesting and
    // an early end of the document together.
    QString deep = QStringLiteral("<setting vlxml_version=\"1\">");
    for (int i = 0; i < 20000; ++i) {
        deep += QStringLiteral("<a>");
    }

    const QString documents[] = {laughs,
                                 external,
                                 deep,
                                 QString(),
                                 QStringLiteral("<"),
                                 QStringLiteral("\xEF\xBB\xBF"),
                                 QStringLiteral("<setting")};
    for (const QString& document : documents) {
        ParameterSet set = EmptySettingsRecord();
        // The reader is made here and handed over, so that its error state can be compared with
        // the result: an error has to mean false and an empty set, not one filled in part.
        QXmlStreamReader reader(document);
        const bool result = ParseSettingXml(reader, set);
        if (reader.hasError()) {
            EXPECT_FALSE(result);
            EXPECT_TRUE(set.isEmpty());
        }
        EXPECT_FALSE(set.value(Key::CFfc).toString().contains(QStringLiteral("root:")));
    }

    // Bytes that are no UTF-8 at all.
    const QString path = Path("binary.f1s");
    // The length is given because the data holds a zero byte, at which a plain C string would end:
    // 27 characters of markup and 4 more bytes make 31.
    WriteBytes(path, QByteArray("<setting vlxml_version=\"1\">\xff\xfe\x00\x01", 31));
    ParameterSet set = EmptySettingsRecord();
    EXPECT_FALSE(ReadSettingFile(path, set));
    EXPECT_TRUE(set.isEmpty());
}

}  // namespace
