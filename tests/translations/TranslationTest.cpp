// The Japanese translation: the program under a Japanese locale shows the staged translation, and
// every entry of translations/emulsor_ja.ts is finished and keeps the markers of its source text
// (placeholders, accelerators, line breaks), also after a refresh from the current sources.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>

#include "app/BaseGraphicsApplication.h"

namespace {

// Closes the failure messages of both tests that check the translation file, so whoever breaks it
// reads the remedy next to the list of entries.
const char kHowToMend[] =
    "Run scripts/update-translations.sh and translate the new entries in "
    "translations/emulsor_ja.ts (Qt Linguist or an editor), keeping every placeholder, "
    "accelerator '&' and line break of the source text.";

// One message element of a .ts file, with the context it stands in.
struct Entry {
    QString context;
    QString source;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete", or empty when finished
    bool numerus = false;
};

// Reads the file as a stream and appends an entry when its translation element is reached, so a
// message without that element yields none. On malformed XML the entries read so far are returned
// and error is set; otherwise error is left untouched, so callers start with an empty string.
QList<Entry> ReadEntries(QIODevice& device, QString* error) {
    QList<Entry> entries;
    QXmlStreamReader xml(&device);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        const QStringView name = xml.name();
        if (name == u"name") {
            // The context's name comes before its messages and holds for all of them until the
            // next name element.
            context = xml.readElementText();
        } else if (name == u"message") {
            // Starting from a fresh entry keeps the source or type of the previous message from
            // leaking into this one.
            entry = Entry{
                context, {}, {}, {}, xml.attributes().value(QLatin1String("numerus")) == u"yes"};
        } else if (name == u"source") {
            entry.source = xml.readElementText();
        } else if (name == u"translation") {
            // The type has to be read before the text: reading the text moves the reader on to the
            // end tag, where the attributes are no longer available.
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            if (entry.numerus) {
                // Japanese has one plural form: the first <numerusform> is the text.
                QString forms;
                // A numerus translation has child elements instead of plain text, which
                // readElementText would report as an error. The loop ends at the closing
                // translation tag.
                while (xml.readNextStartElement()) {
                    forms += xml.readElementText();
                }
                entry.translation = forms;
            } else {
                entry.translation = xml.readElementText();
            }
            entries.append(entry);
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
    }
    return entries;
}

// Collects the markers %1 to %99, their localised forms such as %L1, and %n. The list is sorted so
// that word order may change: "%1 of %2" and "%2 中 %1" both give %1, %2. Repeats stay in the list,
// so dropping one of two equal markers shows as a difference, and %L1 does not equal %1.
QStringList Placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("%(L?[1-9][0-9]?|n)"));
    QStringList found;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text)) {
        found.append(match.captured());
    }
    found.sort();
    return found;
}

// An accelerator marker is a single '&' before a character: "&&" is a literal ampersand, and
// neither an entity ("&amp;") nor an abbreviation between capitals ("B&W") marks a key.
int Accelerators(const QString& text) {
    // Anchored at the start, because it is tried on the text from the ampersand onwards; an entity
    // further along must not excuse this one.
    static const QRegularExpression entity(QStringLiteral("^&(#[0-9]+|[a-zA-Z]+);"));
    int count = 0;
    // Stops one short of the end, so there is a next character to look at and a trailing '&' does
    // not count.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') {
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'&') {
            // Steps over the second half of the pair, which would otherwise be taken for a marker
            // itself. In "&&&Open" the first two are a literal ampersand and the third counts,
            // giving 1.
            ++i;
            continue;
        }
        // Capitals are needed on both sides: "B&W" is skipped, while "Save &As" has a space before
        // the ampersand and counts.
        const bool abbreviation = i > 0 && text[i - 1].isUpper() && next.isUpper();
        if (next.isSpace() || abbreviation || entity.match(text.mid(i)).hasMatch()) {
            continue;
        }
        ++count;
    }
    return count;
}

// One line for each entry that is not ready to ship.
QStringList Problems(const QList<Entry>& entries) {
    // The checks form one chain, so an entry gives at most one line, for the first rule it breaks.
    // The type comes first: an unfinished entry with no text is reported as unfinished, not as
    // empty.
    QStringList problems;
    for (const Entry& e : entries) {
        // Context and source text together identify the entry for whoever has to look it up in the
        // file.
        const QString where = QStringLiteral("[%1] \"%2\": ").arg(e.context, e.source);
        if (!e.type.isEmpty()) {
            problems.append(where + e.type);
        } else if (e.translation.trimmed().isEmpty() && !e.source.trimmed().isEmpty()) {
            problems.append(where + QStringLiteral("empty translation"));
        } else if (Placeholders(e.source) != Placeholders(e.translation)) {
            problems.append(where + QStringLiteral("placeholders %1 in the translation, %2 in "
                                                   "the source")
                                        .arg(Placeholders(e.translation).join(u' '),
                                             Placeholders(e.source).join(u' ')));
        } else if (Accelerators(e.source) != Accelerators(e.translation)) {
            problems.append(where + QStringLiteral("%1 accelerators in the translation, %2 in "
                                                   "the source")
                                        .arg(Accelerators(e.translation))
                                        .arg(Accelerators(e.source)));
        } else if (e.source.count(u'\n') != e.translation.count(u'\n')) {
            // Only the number of line breaks is compared, not where they stand, since a translated
            // sentence may wrap elsewhere.
            problems.append(where + QStringLiteral("line breaks differ from the source"));
        }
    }
    return problems;
}

// A file that cannot be opened fails the test here and gives an empty list. The failure has to be
// recorded at this point, because Problems finds nothing wrong with an empty list and the caller
// could otherwise pass.
QList<Entry> ReadTsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QString error;
    QList<Entry> entries = ReadEntries(file, &error);
    EXPECT_TRUE(error.isEmpty()) << path.toStdString() << ": " << error.toStdString();
    return entries;
}

// Wraps bare message elements in the smallest complete .ts document, so the fixtures go through
// the same reader as the real file.
QList<Entry> ReadTsText(const QString& messages) {
    QByteArray text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><TS version=\"2.1\" "
        "language=\"ja_JP\"><context><name>Fixture</name>" +
        messages.toUtf8() + "</context></TS>";
    // The buffer works on the byte array through a pointer, so the array has to stay alive and
    // unchanged while it is read.
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    QList<Entry> entries = ReadEntries(buffer, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return entries;
}

// Runs small messages through the reader and the checks together. Each rule has a failing case,
// and the neighbours that must pass are listed too: reordered placeholders, a doubled ampersand,
// "B&W" and a kept line break.
TEST(TranslationCheck, FindsEntriesThatAreNotReadyToShip) {
    struct Case {
        const char* message;
        const char* problem;  // empty: the entry is fine
    };
    const Case cases[] = {
        {"<source>Save</source><translation>保存</translation>", ""},
        {"<source>Save</source><translation type=\"unfinished\"></translation>", "unfinished"},
        {"<source>Save</source><translation type=\"vanished\">保存</translation>", "vanished"},
        {"<source>Save</source><translation> </translation>", "empty translation"},
        {"<source>%1 of %2</source><translation>%2 中 %1</translation>", ""},
        {"<source>%1 of %2</source><translation>%1 中</translation>", "placeholders"},
        {"<source>%L1 files</source><translation>%1 個</translation>", "placeholders"},
        {"<source>&amp;Open</source><translation>開く(&amp;O)</translation>", ""},
        {"<source>&amp;Open</source><translation>開く</translation>", "accelerators"},
        {"<source>Black &amp;&amp; White</source><translation>白黒</translation>", ""},
        {"<source>Neutral (B&amp;W)</source><translation>ニュートラル (白黒)</translation>", ""},
        {"<source>a\nb</source><translation>a b</translation>", "line breaks"},
        {"<source>Failed\n</source><translation>失敗\n</translation>", ""},
        {"<source>%n images</source><translation><numerusform>%n 枚</numerusform>"
         "</translation>",
         ""},
        {"<source>%n images</source><translation><numerusform>画像</numerusform>"
         "</translation>",
         "placeholders"},
    };
    for (const Case& c : cases) {
        const QString message = QLatin1String(c.message);
        // Messages with %n are marked as numerus, so that the reader takes the branch for the
        // plural forms.
        const QString open = message.contains(QLatin1String("%n"))
                                 ? QStringLiteral("<message numerus=\"yes\">")
                                 : QStringLiteral("<message>");
        const QStringList problems =
            Problems(ReadTsText(open + message + QStringLiteral("</message>")));
        if (*c.problem == '\0') {
            EXPECT_TRUE(problems.isEmpty())
                << c.message << ": " << problems.join(u'\n').toStdString();
        } else {
            // Asserted rather than expected, since first() below needs an entry; it also holds
            // Problems to one line per entry.
            ASSERT_EQ(problems.size(), 1) << c.message;
            // A substring is enough: the line starts with the context and source, and the
            // placeholder and accelerator messages go on with details.
            EXPECT_TRUE(problems.first().contains(QLatin1String(c.problem)))
                << c.message << ": " << problems.first().toStdString();
        }
    }
}

TEST(JapaneseTranslation, EveryEntryIsFinishedAndKeepsTheSourceMarkers) {
    const QList<Entry> entries =
        ReadTsFile(QStringLiteral(EMULSOR_SOURCE_DIR "/translations/emulsor_ja.ts"));
    // Without this an empty list would have no problems and the test would pass without checking a
    // single entry.
    EXPECT_FALSE(entries.isEmpty());
    const QStringList problems = Problems(entries);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString() << "\n" << kHowToMend;
}

// A text added to the sources without refreshing the translation shows up here.
TEST(JapaneseTranslation, CoversEveryTextOfTheSources) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // The script is given a path in the temporary folder, and that copy is what gets checked
    // below.
    const QString copy = work.filePath(QStringLiteral("emulsor_ja.ts"));
    QProcess update;
    // Error output joins the normal output, so the failure message below shows both.
    update.setProcessChannelMode(QProcess::MergedChannels);
    update.start(QStringLiteral("bash"),
                 {QStringLiteral(EMULSOR_SOURCE_DIR "/scripts/update-translations.sh"), copy});
    // Two minutes instead of Qt's default of 30 seconds. A process that could not be started fails
    // here as well.
    ASSERT_TRUE(update.waitForFinished(120000));
    ASSERT_EQ(update.exitCode(), 0) << update.readAll().toStdString();

    const QStringList problems = Problems(ReadTsFile(copy));
    EXPECT_TRUE(problems.isEmpty()) << "The sources have texts the translation lacks:\n"
                                    << problems.join(u'\n').toStdString() << "\n"
                                    << kHowToMend;
}

// Literals handed straight to a widget's text, title or tool tip (or to a new widget, action or
// menu) without tr(): found in the product's sources, which the translation would then miss. The
// plug-ins, the setup programs and the build tools carry their own texts and are left out, as are
// literals without a word (markers, symbols) and the program's own names.
QStringList UntranslatedWidgetTexts(const QString& root) {
    // Group 1 is the call and group 2 the literal's content, escaped quotes included. One plain
    // argument may come first, as in addTab(page, "Text"), and a Qt string wrapper may surround
    // the literal. tr is not among the wrappers, so setText(tr("Reset")) does not match. White
    // space may include line breaks, so calls split over lines are found. The raw strings need the
    // delimiter re because the pattern itself contains a closing parenthesis followed by a quote.
    static const QRegularExpression call(QStringLiteral(
        R"re(\b(setText|setToolTip|setWindowTitle|setPlaceholderText|setStatusTip|setWhatsThis|)re"
        R"re(setTitle|setLabelText|setInformativeText|setDetailedText|setTabText|setItemText|)re"
        R"re(setHeaderLabels?|addItems?|insertItems?|addAction|addMenu|addTab|insertTab|)re"
        R"re(new\s+Q(?:Label|PushButton|CheckBox|RadioButton|GroupBox|Action|Menu|ToolButton)))re"
        R"re(\s*\(\s*(?:[\w:]+\s*,\s*)?(?:QStringLiteral|QLatin1String|QString|u|QStringList)?)re"
        R"re(\s*\(?\s*\{?\s*u?"((?:[^"\\]|\\.)*)")re"));
    // Two Latin letters in a row make a word, so "%1 %2" or a lone symbol is not reported.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    EXPECT_TRUE(call.isValid()) << call.errorString().toStdString();
    // The program's own names, and the title of the roll-up's tool bar, which lives inside the
    // page header and is never shown as a window.
    const QStringList ownNames = {QStringLiteral("Emulsor"), QStringLiteral("Velmora"),
                                  QStringLiteral("Emulsor 5"), QStringLiteral("RollUpToolBar")};
    // Compared with the start of the path relative to the root. The last two have no slash on
    // purpose of matching more: "build" covers any name that starts so, and "." covers hidden
    // folders.
    const QStringList skipped = {QStringLiteral("tests/"),
                                 QStringLiteral("bench/"),
                                 QStringLiteral("fuzz/"),
                                 QStringLiteral("testhost/"),
                                 QStringLiteral("hostfilter/"),
                                 QStringLiteral("layerplug/"),
                                 QStringLiteral("pluginui/"),
                                 QStringLiteral("setup/"),
                                 QStringLiteral("sdk/"),
                                 QStringLiteral("resources/tools/"),
                                 QStringLiteral("content/tools/"),
                                 QStringLiteral("build"),
                                 QStringLiteral(".")};
    QStringList found;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Cuts off the root and the slash after it, so the root must be passed without a trailing
        // slash; with one, the first letter of each path would go too and the skipped prefixes
        // would no longer match.
        const QString relative = path.mid(root.size() + 1);
        if (std::any_of(skipped.begin(), skipped.end(),
                        [&](const QString& prefix) { return relative.startsWith(prefix); })) {
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& match : call.globalMatch(text)) {
            const QString literal = match.captured(2);
            if (!word.match(literal).hasMatch() || ownNames.contains(literal)) {
                continue;
            }
            // Counts the line breaks before the call, not before the literal, so a call split over
            // two lines is reported where it begins.
            const int line = static_cast<int>(text.left(match.capturedStart()).count(u'\n')) + 1;
            // The call and the literal go in with one two-string arg(), which replaces both at
            // once. In separate steps, a literal that holds a marker such as %1 could have it
            // replaced by mistake.
            found.append(QStringLiteral("%1:%2: %3(\"%4\")")
                             .arg(relative)
                             .arg(line)
                             .arg(match.captured(1), literal));
        }
    }
    return found;
}

// Of the seven calls in window/A.cpp three are to be found. The others use tr(), show the
// program's own name or hold only placeholders, and setup/B.cpp lies in a skipped folder.
TEST(TranslationCheck, TheSourceScanFindsWidgetTextsOutsideTr) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("window"));
    QDir(root.path()).mkpath(QStringLiteral("setup"));
    // ASSERT_TRUE returns from the function it stands in, which must return void: here it leaves
    // the lambda, and the test itself goes on.
    const auto write = [&](const QString& name, const char* text) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(QStringLiteral("window/A.cpp"),
          "label->setText(QStringLiteral(\"Grain size\"));\n"
          "button->setToolTip(tr(\"Reset\"));\n"
          "box->setWindowTitle(QStringLiteral(\"Emulsor\"));\n"
          "auto* ok = new QPushButton(\n    QStringLiteral(\"Apply\"));\n"
          "edit->setText(QStringLiteral(\"%1 %2\"));\n"
          "menu->addAction(\"Copy Settings\");\n"
          "list->addItem(tr(\"All\"));\n");
    write(QStringLiteral("setup/B.cpp"), "label->setText(QStringLiteral(\"Installer text\"));\n");
    const QStringList found = UntranslatedWidgetTexts(root.path());
    EXPECT_EQ(found.join(u'\n').toStdString(),
              "window/A.cpp:1: setText(\"Grain size\")\n"
              "window/A.cpp:4: new QPushButton(\"Apply\")\n"
              "window/A.cpp:7: addAction(\"Copy Settings\")");
}

TEST(JapaneseTranslation, NoWidgetTextOfTheSourcesBypassesTr) {
    const QStringList found = UntranslatedWidgetTexts(QStringLiteral(EMULSOR_SOURCE_DIR));
    EXPECT_TRUE(found.isEmpty()) << "Texts shown without tr():\n"
                                 << found.join(u'\n').toStdString();
}

// The program loads "Emulsor 5_ja.qm" (and Qt's own "qt_ja.qm") from the data folder the build
// stages, so texts of every layer come out in Japanese.
TEST(JapaneseTranslation, ProgramShowsJapaneseUnderAJapaneseLocale) {
    // Test mode and the Japanese default locale have to be in place before the application object
    // is made, since nothing after its construction asks for a translation to be loaded.
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    // The application keeps referring to argc and argv, so both are locals declared before it, and
    // the name is a writable array rather than a literal.
    int argc = 1;
    char name[] = "test_translations";
    char* argv[] = {name, nullptr};
    BaseGraphicsApplication app(argc, argv);

    struct Case {
        const char* context;
        const char* source;
        const char* japanese;
    };
    // A translation is looked up by context and source text together, so each row needs the exact
    // context its text was extracted under.
    const Case cases[] = {
        {"QObject", "Unsupported image format.", "この画像形式には対応していません。"},
        {"BaseGraphicsApplication", "Neutral", "ニュートラル"},
        {"SaveDialog", "Save to Folder", "フォルダーに保存"},
        {"SelectingFiles", "%1 selected out of %2 pictures", "%2 枚中 %1 枚を選択"},
        {"EditSettingsDlg", "Preset Properties", "プリセットのプロパティ"},
        {"QDialog", "Accept", "同意する"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source).toStdString(), c.japanese)
            << c.context << " / " << c.source;
    }

    // A proportional Japanese face, which draws Latin letters proportionally too.
    const QFontInfo face(QApplication::font());
    // QFontInfo reports the font really in use, not the one asked for, so a missing font shows up
    // here as another family.
    EXPECT_EQ(face.family().toStdString(), "IPAPGothic");
    EXPECT_FALSE(face.fixedPitch());
    const QFontMetrics metrics(QApplication::font());
    // In a fixed-pitch face four narrow and four wide letters would be equally long.
    EXPECT_LT(metrics.horizontalAdvance(QStringLiteral("iiii")),
              metrics.horizontalAdvance(QStringLiteral("MMMM")));

    // Qt's own button texts, when the build found Debian's framework translation.
    if (QFile::exists(BaseGraphicsApplication::AppDataFolder() + QStringLiteral("/qt_ja.qm"))) {
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(),
                  "キャンセル");
    }
    // The default locale belongs to the whole process, so it is put back for tests that run after
    // this one.
    QLocale::setDefault(QLocale::c());
}

}  // namespace
