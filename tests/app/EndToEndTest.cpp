// The program itself, run windowless over real files: every file rendered in
// place with the one setting, keeping its profile and metadata; and every
// command line that cannot render ends with a message and a non-zero status
// without touching a file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "AppTestSupport.h"
#include "imaging/io/ImageIO.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "tools/SampleFiles.h"

namespace {

// Starts the real program on real image files and judges it by exit status, its output and what
// has become of the files. The fixture builds a private root with a factory setting and four
// tagged images, and the environment points the program there. A test takes snapshots before the
// run, because files are rendered in place, and compares them afterwards. The hash tells whether
// the content changed; the inode tells whether the file was replaced, even by equal bytes. Tone
// measurements show that the setting took effect, and exiftool reads back the metadata.
struct FileState {
    QByteArray hash;
    ino_t inode = 0;
};

FileState StateOf(const QString& path) {
    FileState state;
    QFile file(path);
    // A missing or unreadable file yields an empty hash, and a failed stat leaves inode 0; neither
    // is reported as an error here.
    if (file.open(QIODevice::ReadOnly)) {
        state.hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        state.inode = info.st_ino;
    }
    return state;
}

// exiftool's view of the tags the test cares about.
QJsonObject Tags(const QString& path) {
    QProcess tool;
    // -j prints a JSON array with one object per file, and -G1 puts the group before each name,
    // which gives keys such as IFD0:Artist.
    tool.start("exiftool", {"-j", "-G1", "-ICC_Profile:ProfileDescription", "-IFD0:Artist",
                            "-XMP-dc:Title", "-IPTC:Keywords", "-IFD0:XResolution", "-ImageWidth",
                            "-ImageHeight", "-BitsPerSample", path});
    tool.waitForFinished(30000);
    const QJsonArray array = QJsonDocument::fromJson(tool.readAllStandardOutput()).array();
    // If the tool fails, the result is an empty object. Two such results would compare equal, so
    // callers first check that expected tags are there.
    QJsonObject tags = array.isEmpty() ? QJsonObject() : array.first().toObject();
    // Holds the path of the file and says nothing about its metadata.
    tags.remove("SourceFile");
    return tags;
}

// The mean level (0..1) and the mean of red minus blue over a loaded image.
struct Tone {
    double level = 0;
    double warmth = 0;
};

Tone ToneOf(const QString& path) {
    ImageIO io;
    io.Load(path);
    Tone tone;
    const std::shared_ptr<VLImageBuffer> image = io.image;
    // A file that cannot be loaded gives a tone of zero, which then fails the check against black.
    // The empty case also avoids a division by zero at the end.
    if (!image || image->bounds.IsEmpty()) {
        return tone;
    }
    // 16-bit samples reach full scale at 32768, not 65535, so 16384 counts as 0.5. With the wrong
    // scale, tones of 8-bit and 16-bit files could not be held to the same margins.
    const double full = image->bytesPerSample == 1 ? 255.0 : 32768.0;
    const auto sample = [&image](int x, int y, int c) {
        const unsigned char* pixel = image->PixelAddress(x, y);
        // Both sample types are promoted to int, so red minus blue may go below zero for a cold
        // pixel.
        return image->bytesPerSample == 1 ? pixel[c]
                                          : reinterpret_cast<const unsigned short*>(pixel)[c];
    };
    const PixelRect& r = image->bounds;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            // For an 8-bit pixel of 200, 150, 100 this adds 450 / 765 = 0.588 to the level, and
            // the next line adds 100 / 255 = 0.392 to the warmth.
            tone.level += (sample(x, y, 0) + sample(x, y, 1) + sample(x, y, 2)) / (3.0 * full);
            tone.warmth += (sample(x, y, 0) - sample(x, y, 2)) / full;
        }
    }
    // Converted before multiplying, so the product is formed as a double and cannot overflow an
    // int.
    const double pixels = static_cast<double>(r.Width()) * r.Height();
    tone.level /= pixels;
    tone.warmth /= pixels;
    return tone;
}

// Every file was rendered with the warm setting: clearly warmer than its
// source and not black.
void ExpectWarmed(const std::map<QString, Tone>& before, const QStringList& files) {
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const Tone after = ToneOf(file);
        // Warmth alone could be met by a badly darkened picture, so at least half of the original
        // brightness has to remain. at() throws for a file whose tone was not measured beforehand.
        EXPECT_GT(after.level, 0.5 * before.at(file).level) << "not black";
        // 0.03 is about 7.7 of 255 levels on average, a margin that a mere re-encoding should not
        // reach.
        EXPECT_GT(after.warmth, before.at(file).warmth + 0.03) << "warmer";
    }
}

std::map<QString, Tone> TonesOf(const QStringList& files) {
    std::map<QString, Tone> tones;
    for (const QString& file : files) {
        // Has to run before the program does, since the source pixels are gone once a file has
        // been rendered in place.
        tones[file] = ToneOf(file);
    }
    return tones;
}

// Every tag exiftool reports ("-a -G1 -n") that a save keeps: the file's own properties,
// derived values and the JPEG resolution header are left out.
std::map<QString, QString> KeptTags(const QString& path) {
    QProcess tool;
    // -a keeps duplicate tags, -n gives raw numbers instead of readable text, and -b includes
    // binary values, so a thumbnail or profile is compared by content and not by a placeholder
    // naming its size.
    tool.start("exiftool", {"-j", "-a", "-G1", "-n", "-b", path});
    tool.waitForFinished(30000);
    const QJsonArray array = QJsonDocument::fromJson(tool.readAllStandardOutput()).array();
    std::map<QString, QString> kept;
    const QJsonObject tags = array.isEmpty() ? QJsonObject() : array.first().toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        // For a key without a colon the whole key comes back, which is why SourceFile can stand in
        // the list of groups below.
        const QString group = it.key().section(':', 0, 0);
        if (!QStringList{"SourceFile", "File", "System", "ExifTool", "Composite", "JFIF"}.contains(
                group)) {
            kept[it.key()] = it.value().toVariant().toString();
        }
    }
    return kept;
}

// The tags whose values differ ("<none>" for a tag on one side only), less those a save may
// change.
QStringList ChangedTags(const std::map<QString, QString>& before,
                        const std::map<QString, QString>& after, const QStringList& mayChange) {
    QStringList changed;
    const auto value = [](const std::map<QString, QString>& tags, const QString& key) {
        const auto it = tags.find(key);
        return it == tags.end() ? QStringLiteral("<none>") : it->second;
    };
    // The union of both sides, so a tag that was added is noticed as well as one that was lost.
    // The set also keeps the report in a fixed order.
    std::set<QString> keys;
    for (const auto& [key, v] : before) {
        keys.insert(key);
    }
    for (const auto& [key, v] : after) {
        keys.insert(key);
    }
    for (const QString& key : keys) {
        // Tags of IFD1, the thumbnail's directory, may vanish. One that stays with another value,
        // or newly appears, is still reported.
        const bool dropped = key.startsWith("IFD1:") && value(after, key) == "<none>";
        if (!mayChange.contains(key) && !dropped && value(before, key) != value(after, key)) {
            // Only the message is cut to 60 characters. The comparison used the full values, so
            // both sides may look alike here when they differ further on.
            changed.append(key + ": " + value(before, key).left(60) + " -> " +
                           value(after, key).left(60));
        }
    }
    return changed;
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("exiftool").isEmpty()) {
            // Skipping in SetUp also keeps the test body from running, so a machine without the
            // tool reports a skip and not a row of failures.
            GTEST_SKIP() << "exiftool is not installed";
        }
        environment_ = ProgramEnvironment(root_.path());
        ASSERT_FALSE(
            WriteFactorySetting(root_.path() + "/share", "Tests", "Warm Light", 30).isEmpty());
        QDir().mkpath(Folder());
        const QByteArray profile = MakeTestProfile();
        struct Fixture {
            const char* name;
            int width;
            int height;
            int bytesPerSample;
        };
        // Covers JPEG and TIFF, 8 and 16 bits per sample, and a suffix in capitals. The sizes
        // differ, so a mix-up between files would be noticeable.
        for (const Fixture& f : {Fixture{"a.jpg", 120, 80, 1}, Fixture{"b.tif", 90, 60, 1},
                                 Fixture{"c.tif", 70, 50, 2}, Fixture{"d.JPEG", 64, 64, 1}}) {
            const QString path = File(f.name);
            QString error;
            ASSERT_TRUE(WriteSampleImage(path,
                                         *MakeSampleScene(f.width, f.height, f.bytesPerSample),
                                         profile, 300.0, &error))
                << error.toStdString();
            QProcess tool;
            // Puts one tag into each of EXIF, XMP and IPTC, so the loss of a single block shows.
            // -overwrite_original stops exiftool from leaving a backup copy beside the image,
            // which would count as an extra file in the folder.
            tool.start("exiftool",
                       {"-q", "-overwrite_original", "-IFD0:Artist=Test Artist",
                        "-XMP-dc:Title=Harbour at dusk", "-IPTC:Keywords=emulsor", path});
            ASSERT_TRUE(tool.waitForFinished(30000));
            ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
            files_.append(path);
        }
    }

    QString Folder() const { return root_.path() + "/photos"; }
    QString File(const QString& name) const { return Folder() + "/" + name; }

    std::map<QString, FileState> States() const {
        std::map<QString, FileState> states;
        // Hidden files are included because the program's temporaries have names starting with a
        // dot; a leftover one changes the number of entries.
        for (const QString& name : QDir(Folder()).entryList(QDir::Files | QDir::Hidden)) {
            states[name] = StateOf(File(name));
        }
        return states;
    }

    QTemporaryDir root_;
    QProcessEnvironment environment_;
    QStringList files_;
};

TEST_F(EndToEndTest, RendersEveryFileInPlaceKeepingProfileAndMetadata) {
    std::map<QString, QJsonObject> before;
    for (const QString& file : files_) {
        before[file] = Tags(file);
        // Proves that the tags are there before the run; otherwise the comparison at the end could
        // pass with nothing on both sides.
        ASSERT_EQ(before[file].value("ICC_Profile:ProfileDescription").toString(),
                  "Emulsor Test RGB");
        ASSERT_EQ(before[file].value("IFD0:Artist").toString(), "Test Artist")
            << file.toStdString();
    }
    const std::map<QString, FileState> states = States();
    const std::map<QString, Tone> tones = TonesOf(files_);

    // No shell is involved, so the quotation marks reach the program as part of the argument and
    // it has to remove them itself. The odd capitals show that the source word is compared without
    // case.
    const ProgramRun run = RunProgram(
        QStringList({"-no-ui", "-s:\"FaCtOrY|Tests|Warm Light\""}) + files_, environment_);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ExpectWarmed(tones, files_);

    // Each file was written anew (a new file renamed over it), nothing else
    // was left in the folder, and its properties survived.
    const std::map<QString, FileState> after = States();
    ASSERT_EQ(after.size(), states.size()) << "no temporary file left behind";
    for (const QString& file : files_) {
        const QString name = QFileInfo(file).fileName();
        // The new file exists beside the old one until the rename, so the two cannot share an
        // inode. Equal inodes would mean the original had been written over or left alone.
        EXPECT_NE(after.at(name).inode, states.at(name).inode) << name.toStdString();
        EXPECT_EQ(Tags(file), before[file]) << name.toStdString();
    }
}

// Before the consent question was answered, a run with the machine's client
// id leaves its usage reports in the folder and sends nothing.
TEST_F(EndToEndTest, WithoutAnAnswerUsageReportsAreWrittenAndNotSent) {
    // A real listener on a port chosen by the system stands at the configured report address, so
    // an attempt to send would show up as a connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString machine = root_.path() + "/machine";
    QDir().mkpath(machine);
    QDir().mkpath(root_.path() + "/share/Velmora");
    QFile settings(machine + "/Emulsor 5.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Endpoints]\nUsageReports=http://127.0.0.1:%1/api/json\n")
                       .arg(server.serverPort())
                       .toUtf8());
    settings.close();
    // Written by the installer in lower case.
    QFile id(root_.path() + "/share/Velmora/entityresolver.guid");
    ASSERT_TRUE(id.open(QIODevice::WriteOnly));
    // The braces and the newline belong to the file only; the reports below must carry the bare
    // id.
    id.write("{0f8fad5b-d9cb-469f-a165-70867728950e}\n");
    id.close();
    QProcessEnvironment environment = environment_;
    environment.insert("EMULSOR_MACHINE_CONFIG", machine);

    const ProgramRun run =
        RunProgram({"-no-ui", "-s:factory|Tests|Warm Light", File("a.jpg")}, environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();

    const QDir reports(root_.path() + "/home/Velmora/Emulsor 5/reports");
    const QStringList names = reports.entryList({"*.txt"}, QDir::Files);
    ASSERT_GE(names.size(), 2) << "the render's report and the session's";
    QSet<QString> timestamps;
    // Stays at -1 if no report describes a render, which then fails the check after the loop.
    int settingTypes = -1;
    QJsonArray exitPaths;
    for (const QString& name : names) {
        QFile file(reports.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A report on disk is base64 text around one JSON object.
        const QByteArray text = QByteArray::fromBase64(file.readAll());
        const QJsonObject session = QJsonDocument::fromJson(text).object()["Session"].toObject();
        ASSERT_FALSE(session.isEmpty()) << text.toStdString();
        // Order matters here and is checked on the raw text, since a parsed QJsonObject no longer
        // knows the order in which its fields were written.
        EXPECT_TRUE(text.startsWith(
            "{\"Session\":{\"client\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"timestamp\":\""))
            << text.toStdString();
        const qsizetype product = text.indexOf("\",\"product\":\"Emulsor 5\",\"version\":\"");
        EXPECT_GT(product, 0) << text.toStdString();
        EXPECT_GT(text.indexOf("\",\"entries\":{"), product);
        // Collected in a set: all reports of one run carry the same session time, so exactly one
        // value may remain.
        timestamps.insert(session["timestamp"].toString());
        const QJsonObject entries = session["entries"].toObject();
        const QJsonObject render = entries["FinalRender"].toObject();
        // Not each report describes a render, so the setting is checked only where these fields
        // occur.
        if (render.contains("SettingType")) {
            settingTypes = static_cast<int>(render["SettingType"].toArray().size());
            EXPECT_EQ(render["SettingType"].toArray()[0].toString(), "FactorySetting");
            // The setting the render used, not the registered default.
            EXPECT_EQ(render["Setting"].toArray(), QJsonArray({"Warm Light"}));
            EXPECT_EQ(render["Category"].toArray(), QJsonArray({"Tests"}));
        }
        if (entries["Session"].toObject().contains("ExitPath")) {
            // Gathered over all reports, so a second exit path anywhere would break the comparison
            // below as surely as a missing one.
            exitPaths.append(entries["Session"].toObject()["ExitPath"].toArray());
        }
    }
    EXPECT_EQ(timestamps.size(), 1);
    EXPECT_EQ(settingTypes, 2);
    // Every file was rendered and written: the run ended the OK way.
    EXPECT_EQ(exitPaths, QJsonArray({QJsonArray({"OK"})}));
    // The program has already ended, so a connection it made would be waiting in the listener's
    // queue. The short wait gives the server the chance to notice it, as no event loop is running
    // here.
    EXPECT_FALSE(server.hasPendingConnections() || server.waitForNewConnection(200))
        << "nothing is sent before the user has agreed";
}

TEST_F(EndToEndTest, UserSettingsAndFoldersWork) {
    // A user setting: any source word other than "factory".
    const QString user = root_.path() + "/home";
    // The same writer is used, but under the home folder, so the setting is found only if the
    // source word user leads there.
    ASSERT_FALSE(WriteFactorySetting(user, "Mine", "Look", 10).isEmpty());
    const std::map<QString, FileState> states = States();
    const QStringList jpegs = {File("a.jpg"), File("d.JPEG")};
    const std::map<QString, Tone> tones = TonesOf(jpegs);
    // The setting comes from the home folder and the images from a folder argument, so both
    // lookups are tried in one run.
    const ProgramRun run = RunProgram({"-no-ui", "-s:user|Mine|Look", Folder()}, environment_);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ExpectWarmed(tones, jpegs);
    const std::map<QString, FileState> after = States();
    // A folder gives its JPEG files only.
    EXPECT_NE(after.at("a.jpg").inode, states.at("a.jpg").inode);
    EXPECT_NE(after.at("d.JPEG").inode, states.at("d.JPEG").inode);
    // An unchanged inode shows that the TIFF was not picked up from the folder.
    EXPECT_EQ(after.at("b.tif").inode, states.at("b.tif").inode);
}

TEST_F(EndToEndTest, CommandLinesThatCannotRenderFailLoudlyAndTouchNothing) {
    // Created before the snapshot, so this file too is checked for being left alone.
    QFile notes(File("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("text");
    notes.close();
    const QString a = File("a.jpg");
    const QString b = File("b.tif");
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // A run without window takes exactly one setting. Two settings with two files satisfy the
    // parser's count and are refused only by that later rule; with one file the parser itself
    // refuses. The ../Tests case makes sure that a category cannot lead out of the settings
    // folder. The last case again relies on -no-ui being a prefix and on the empty link name
    // ending the parse.
    const Case cases[] = {
        {{"-no-ui", "-s:factory|Tests|Missing", a}, "Cannot read the setting"},
        {{"-no-ui", "-s:factory|../Tests|Warm Light", a}, "Cannot read the setting"},
        {{"-no-ui", a}, "exactly one '-s:'"},
        {{"-no-ui", "-s:factory|Tests|Warm Light", "-s:factory|Tests|Warm Light", a, b},
         "exactly one '-s:'"},
        {{"-no-ui", "-s:factory|Tests|Warm Light", "-s:factory|Tests|Warm Light", a},
         "differs from the number of files"},
        {{"-no-ui", "-s:factory|Tests", a}, "is not of the form"},
        {{"-no-ui", "-s:factory|Tests|Warm|Light", a}, "is not of the form"},
        {{"-no-ui", "-s:factory|Tests|Warm Light"}, "no image file"},
        {{"-no-ui", "-s:factory|Tests|Warm Light", File("missing.jpg")}, "does not exist"},
        {{"-no-ui", "-s:factory|Tests|Warm Light", File("notes.txt")}, "wrong file format"},
        {{"-no-ui-please", "-s:factory|Tests|Warm Light", "-server:"}, "needs a link name"},
    };
    const std::map<QString, FileState> states = States();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = RunProgram(c.arguments, environment_, 30000);
        ASSERT_TRUE(run.finished);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.standardError.contains(c.message)) << run.standardError.toStdString();
        const std::map<QString, FileState> after = States();
        // Checked before the loop, so a file that was added is noticed; the loop itself visits
        // only names known from before.
        ASSERT_EQ(after.size(), states.size());
        for (const auto& [name, state] : states) {
            EXPECT_EQ(after.at(name).hash, state.hash) << name.toStdString();
            // The hash would miss a file replaced by identical bytes, and the inode would miss one
            // overwritten in place, so both are compared.
            EXPECT_EQ(after.at(name).inode, state.inode) << name.toStdString();
        }
    }
}

// A start that cannot open the file it names or a window says why in one line and ends with a
// non-zero status; "--help" prints how to start the program. A windowless run needs no display.
TEST_F(EndToEndTest, StartsThatCannotOpenTheirFileOrAWindowSayWhy) {
    const QString missing = File("nonexist.jpg");
    // No -no-ui here: the bad path has to be reported on standard error even when a window was
    // asked for.
    ProgramRun run = RunProgram({missing}, environment_, 30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains(
        ("The file or folder '" + missing + "' does not exist.").toUtf8()))
        << run.standardError.toStdString();

    run = RunProgram({"--help"}, environment_, 30000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.standardOutput.startsWith("Usage: emulsor"))
        << run.standardOutput.toStdString();
    EXPECT_TRUE(run.standardOutput.contains("-no-ui"));

    QProcessEnvironment noDisplay = environment_;
    // Without these three variables Qt has neither a chosen platform nor a display to connect to,
    // so a window cannot be opened.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        noDisplay.remove(name);
    }
    const std::map<QString, FileState> states = States();
    // One start with an image and one with no arguments at all; both need a window.
    for (const QStringList& arguments : {QStringList{File("a.jpg")}, QStringList{}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        run = RunProgram(arguments, noDisplay, 30000);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.standardError.startsWith("emulsor: cannot open a window: "))
            << run.standardError.toStdString();
        // Exactly one newline means exactly one line, so further output from the toolkit would
        // fail this.
        EXPECT_EQ(run.standardError.count('\n'), 1) << run.standardError.toStdString();
    }
    EXPECT_EQ(States().at("a.jpg").hash, states.at("a.jpg").hash);
    // The same environment without a display, so success shows that the windowless path does not
    // depend on one.
    run = RunProgram({"-no-ui", "-s:factory|Tests|Warm Light", File("a.jpg")}, noDisplay);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
}

TEST_F(EndToEndTest, ABrokenFileFailsTheRunButTheOthersAreRendered) {
    const QString broken = File("broken.jpg");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // FF D8 is the marker that opens a JPEG file. With that and the suffix the file passes for an
    // image until it is decoded.
    file.write("\xFF\xD8 this is no JPEG");
    file.close();
    const std::map<QString, FileState> states = States();
    // The broken file stands between two good ones, so the last is rendered only if the run goes
    // on after a failure.
    const ProgramRun run =
        RunProgram({"-no-ui", "-s:factory|Tests|Warm Light", File("a.jpg"), broken, File("c.tif")},
                   environment_);
    ASSERT_TRUE(run.finished);
    // 2 marks a run in which some files failed, apart from the 1 of a start that could not get
    // going.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.standardError.contains(("Unable to load '" + broken + "'").toUtf8()))
        << run.standardError.toStdString();
    const std::map<QString, FileState> after = States();
    EXPECT_EQ(after.at("broken.jpg").hash, states.at("broken.jpg").hash);
    EXPECT_NE(after.at("a.jpg").inode, states.at("a.jpg").inode);
    EXPECT_NE(after.at("c.tif").inode, states.at("c.tif").inode);
}

// A ten-page TIFF is not replaced by its first page: the run says so and fails, and the file
// keeps every page, byte for byte.
TEST_F(EndToEndTest, AMultiPageTiffKeepsEveryPage) {
    const QString many = File("many.tif");
    QString error;
    ASSERT_TRUE(WriteMultiPageTiff(many, 10, 60, 40, &error)) << error.toStdString();
    const std::map<QString, FileState> states = States();
    const ProgramRun run =
        RunProgram({"-no-ui", "-s:factory|Tests|Warm Light", many, File("a.jpg")}, environment_);
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    // The complaint is about saving, not loading: the file can be read, and it is the replacement
    // that is refused.
    EXPECT_TRUE(run.standardError.contains(("Unable to save '" + many + "'").toUtf8()))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains("10 pages")) << run.standardError.toStdString();
    const std::map<QString, FileState> after = States();
    EXPECT_EQ(after.at("many.tif").hash, states.at("many.tif").hash);
    // Together with the hash this shows that the file was neither rewritten nor swapped for a
    // copy.
    EXPECT_EQ(after.at("many.tif").inode, states.at("many.tif").inode);
    // Counted independently of the hash, so the fixture is also shown to have had its ten pages.
    EXPECT_EQ(CountTiffPages(many), 10);
    // The refused TIFF comes first in the list and must not stop the JPEG after it.
    EXPECT_NE(after.at("a.jpg").inode, states.at("a.jpg").inode);
    EXPECT_EQ(after.size(), states.size()) << "no temporary left behind";
}

// A user's setting with every number at 1e308 gives a photograph, not a blank picture: the
// numbers are taken at the ends of what their controls can set.
TEST_F(EndToEndTest, ASettingWithEveryNumberAtTheLimitGivesAPhotograph) {
    ParameterSet extreme;
    const auto& definitions = ParameterRegistry::Instance().Definitions();
    for (auto it = definitions.cbegin(); it != definitions.cend(); ++it) {
        if ((it->type == QMetaType::Int || it->type == QMetaType::Double) &&
            it.key() != Key::FiMO) {
            // Finite as a double but far beyond the range of an int, so converting it without
            // limiting it first would be undefined for the whole-number parameters.
            extreme.insert(it.key(), 1e308);
        }
    }
    // Guards the test itself: if the registry were empty or its types changed, the setting would
    // hold next to nothing and the run would prove little.
    ASSERT_GT(extreme.size(), 50);
    ASSERT_FALSE(
        WriteFactorySetting(root_.path() + "/share", "Tests", "Extreme", 30, extreme).isEmpty());
    const QString photo = File("a.jpg");
    const ProgramRun run = RunProgram({"-no-ui", "-s:factory|Tests|Extreme", photo}, environment_);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ImageIO io;
    io.Load(photo);
    const VLImageBuffer& image = *io.image;
    double sum = 0;
    double squares = 0;
    int count = 0;
    for (int y = 0; y < image.bounds.Height(); ++y) {
        for (int x = 0; x < image.bounds.Width() * 3; ++x) {
            // Reads a row as one run of samples from its first pixel. This relies on the image
            // starting at 0, 0 with three packed 8-bit channels, as a JPEG gives here.
            const double v = image.PixelAddress(0, y)[x] / 255.0;
            sum += v;
            squares += v * v;
            ++count;
        }
    }
    const double mean = sum / count;
    // Rejects a picture that is black or nearly so.
    EXPECT_GT(mean, 0.02);
    // The standard deviation, from the mean of the squares less the square of the mean. A flat
    // picture of any colour gives 0 and fails, which the mean alone would not catch. Rounding can
    // push the difference slightly below zero, and max() keeps the root from becoming NaN.
    EXPECT_GT(std::sqrt(std::max(0.0, squares / count - mean * mean)), 0.01);
}

// A folder as a photographer has it: a camera file turned by its orientation, with GPS, empty
// and descriptive fields, IPTC, XMP, a comment and a thumbnail; a file without a profile; a
// 16-bit TIFF; a photograph the user may not write; a truncated file; the temporary an
// interrupted run left. Every file is either rendered with exactly the changes a save makes, or
// left as it was with a message.
TEST_F(EndToEndTest, AFolderOfVariedPhotographsIsRenderedExactlyOrLeftUntouched) {
    const QString folder = root_.path() + "/varied";
    QDir().mkpath(folder);
    const auto path = [&folder](const char* name) { return folder + "/" + name; };
    const auto write = [](const QString& file, int width, int height, int bytes,
                          const QByteArray& profile) {
        QString error;
        ASSERT_TRUE(WriteSampleImage(file, *MakeSampleScene(width, height, bytes, 0.05), profile,
                                     240.0, &error))
            << error.toStdString();
    };
    const auto exiftool = [](const QStringList& arguments) {
        QProcess tool;
        // The second -q silences warnings as well as the usual messages.
        tool.start("exiftool", QStringList{"-q", "-q", "-overwrite_original"} + arguments);
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    };
    const QByteArray profile = MakeTestProfile();
    // Wider than tall on purpose: once its orientation has been applied the sides must have
    // changed places, which the last check looks for.
    write(path("camera.jpg"), 160, 100, 1, profile);
    // Lies outside the folder under test, so the scan does not take it for a photograph.
    write(root_.path() + "/thumb.jpg", 32, 20, 1, QByteArray());
    // The # makes exiftool store the raw number 6, a quarter turn, instead of looking up a
    // description. <= reads the thumbnail from a file.
    exiftool({"-IFD0:Orientation#=6", "-XMP-tiff:Orientation#=6", "-GPSLatitude=48.858370123456",
              "-GPSLatitudeRef=N", "-GPSLongitude=2.294481234567", "-GPSLongitudeRef=E",
              "-IFD0:Make=TestCam", "-IFD0:Artist=", "-ImageDescription=Quay at dusk",
              "-IPTC:Keywords=harbour", "-XMP-dc:Title=Harbour", "-Comment=Shot on a tripod",
              "-ThumbnailImage<=" + root_.path() + "/thumb.jpg", path("camera.jpg")});
    write(path("plain.jpg"), 120, 90, 1, QByteArray());
    write(path("wide16.tif"), 140, 70, 2, profile);
    exiftool({"-XMP-dc:Title=Sixteen", "-IFD0:Artist=Test Artist", path("wide16.tif")});
    write(path("readonly.jpg"), 80, 60, 1, profile);
    ASSERT_EQ(::chmod(QFile::encodeName(path("readonly.jpg")).constData(), 0444), 0);
    {
        // The inner scope closes all three files, so their bytes are on disk before snapshots are
        // taken or the program starts.
        QFile whole(path("camera.jpg"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(path("truncated.jpg"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        // The first two thirds keep the header, so the file still starts like a JPEG and its
        // damage shows only as the data runs out.
        cut.write(bytes.left(bytes.size() * 2 / 3));
        QFile left(path(".velmora_tmp_image_final_123456.jpg.tmp"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        // Gets the complete bytes of a valid photograph, so it can be left alone only because of
        // its name and not because it cannot be decoded.
        left.write(bytes);
    }

    const QStringList rendered = {path("camera.jpg"), path("plain.jpg"), path("wide16.tif")};
    const QStringList untouched = {path("readonly.jpg"), path("truncated.jpg"),
                                   path(".velmora_tmp_image_final_123456.jpg.tmp")};
    std::map<QString, std::map<QString, QString>> tagsBefore;
    for (const QString& file : rendered) {
        tagsBefore[file] = KeptTags(file);
    }
    // These three checks confirm that the fixtures are as intended: a turned image, a thumbnail
    // present and a file without a profile. Otherwise the later checks could pass without testing
    // anything.
    ASSERT_EQ(tagsBefore[path("camera.jpg")]["IFD0:Orientation"], "6");
    ASSERT_TRUE(tagsBefore[path("camera.jpg")].count("IFD1:ThumbnailLength"));
    ASSERT_FALSE(tagsBefore[path("plain.jpg")].count("ICC_Profile:ProfileDescription"));
    std::map<QString, FileState> statesBefore;
    for (const QString& file : untouched) {
        statesBefore[file] = StateOf(file);
    }
    // Taken before the run because these files are about to be overwritten.
    const std::map<QString, Tone> tones = TonesOf(rendered);

    // The folder gives its JPEG files; the TIFF is named on its own.
    const ProgramRun run = RunProgram(
        {"-no-ui", "-s:factory|Tests|Warm Light", folder, path("wide16.tif")}, environment_);
    ASSERT_TRUE(run.finished);
    // Two files fail while three are rendered, which gives the status of a partly failed run.
    EXPECT_EQ(run.exitCode, 2) << run.standardError.toStdString();
    for (const char* name : {"readonly.jpg", "truncated.jpg"}) {
        EXPECT_TRUE(run.standardError.contains(path(name).toUtf8()))
            << name << "\n"
            << run.standardError.toStdString();
    }
    // The leftover temporary must be passed over in silence; naming it would mean that it had been
    // treated as an input.
    EXPECT_FALSE(run.standardError.contains("velmora_tmp")) << run.standardError.toStdString();

    ExpectWarmed(tones, rendered);
    for (const QString& file : untouched) {
        EXPECT_EQ(StateOf(file).hash, statesBefore[file].hash) << file.toStdString();
        EXPECT_EQ(StateOf(file).inode, statesBefore[file].inode) << file.toStdString();
    }
    // What a save changes: the orientation once the pixels are upright, the creator tool, the
    // thumbnail's link, and a TIFF frame's own layout.
    const QStringList mayChange = {
        "IFD0:Orientation",     "XMP-tiff:Orientation",    "XMP-xmp:CreatorTool",
        "IFD0:ImageWidth",      "IFD0:ImageHeight",        "IFD0:StripOffsets",
        "IFD0:StripByteCounts", "IFD0:RowsPerStrip",       "IFD0:Compression",
        "IFD0:XResolution",     "IFD0:YResolution",        "IFD0:ResolutionUnit",
        "IFD0:SampleFormat",    "IFD0:PlanarConfiguration"};
    for (const QString& file : rendered) {
        const std::map<QString, QString> after = KeptTags(file);
        EXPECT_EQ(ChangedTags(tagsBefore[file], after, mayChange), QStringList())
            << file.toStdString();
        // The count is 0 or 1, so this catches a profile that was lost as well as one given to
        // plain.jpg, which had none.
        EXPECT_EQ(after.count("ICC_Profile:ProfileDescription"),
                  tagsBefore[file].count("ICC_Profile:ProfileDescription"))
            << "each file keeps its own profile, or none: " << file.toStdString();
    }
    const std::map<QString, QString> camera = KeptTags(path("camera.jpg"));
    // 1 means that the stored pixels are already upright. If 6 had stayed, viewers would turn the
    // picture a second time.
    EXPECT_EQ(camera.at("IFD0:Orientation"), "1");
    // Compared as raw numbers, so a position that lost digits on the way would show.
    EXPECT_EQ(camera.at("GPS:GPSLatitude"), tagsBefore[path("camera.jpg")].at("GPS:GPSLatitude"));
    // The old thumbnail shows the picture before rendering and unturned, so it must not remain
    // linked.
    EXPECT_FALSE(camera.count("IFD1:ThumbnailLength"));
    ImageIO upright;
    upright.Load(path("camera.jpg"));
    // The quarter turn makes 160 by 100 into 100 by 160, which shows that the pixels themselves
    // were turned and not just the tag rewritten.
    EXPECT_EQ(upright.image->bounds, PixelRect(0, 0, 100, 160));
}

}  // namespace
