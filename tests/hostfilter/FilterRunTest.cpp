// Whole filter runs with real processes: testhost plays the editor, loads the plug-in, which
// starts the program in server mode and serves it the document.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <memory>

#include "hostfilter/FilterRunSupport.h"
#include "hostlink_transport/ShmNames.h"
#include "platform/VersionNote.h"

namespace {

// The plug-in's render and the windowless render of the same file and setting agree to one
// 8-bit step (128 in 16-bit's 0..32768) on all but a thousandth of the samples.
struct Tolerance {
    int threshold;
    double share;
};
Tolerance RenderTolerance(int bytesPerSample) {
    return {bytesPerSample == 2 ? 128 : 1, 0.001};
}

class FilterRunTest : public ::testing::TestWithParam<int> {};

TEST_P(FilterRunTest, SilentRunMatchesWindowlessRenderAndReplaysTheSame) {
    const int depth = GetParam();
    FilterRunRoot root;
    root.MakeImage("photo.tif", 160, 120, depth);
    root.MakeWarmSetting();
    ASSERT_TRUE(QFile::copy(root.Path("photo.tif"), root.Path("reference.tif")));
    ASSERT_TRUE(root.RenderWithoutWindow("reference.tif"));

    const TesthostRun first = root.Testhost(
        {"--document", root.Path("photo.tif"), "--out", root.Path("first.tif"), "--silent",
         "--parameters", root.Path("setting.rec"), "--record", root.Path("recorded.d")});
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(first.Fact("document-changed"), 1);
    const auto reference = LoadImage(root.Path("reference.tif"));
    const auto rendered = LoadImage(root.Path("first.tif"));
    const Tolerance tolerance = RenderTolerance(depth);
    EXPECT_LE(ShareBeyond(*rendered, *reference, tolerance.threshold), tolerance.share);
    EXPECT_GE(ShareBeyond(*rendered, *LoadImage(root.Path("photo.tif")), tolerance.threshold), 0.5)
        << "the setting shows";

    // The recorded descriptor alone renders the same, with no window.
    const TesthostRun replay =
        root.Testhost({"--document", root.Path("photo.tif"), "--out", root.Path("replay.tif"),
                       "--silent", "--replay", root.Path("recorded.d")});
    ASSERT_EQ(replay.exitCode, 0) << replay.errors.toStdString();
    EXPECT_LE(ShareBeyond(*LoadImage(root.Path("replay.tif")), *rendered, tolerance.threshold),
              tolerance.share);
    EXPECT_EQ(root.Launches(), 2);
}

// The plug-in's render is the windowless render of the same file and setting, sample for sample:
// over many squares of the transfer (the top row and the right column of them clipped) and, with
// small render regions, over several regions written back one after the other.
TEST_P(FilterRunTest, PluginResultIsTheWindowlessRenderSampleForSample) {
    const int depth = GetParam();
    FilterRunRoot root;
    QSettings preferences(root.Path("home/Velmora/Emulsor 5.conf"), QSettings::IniFormat);
    preferences.setValue("Favor Speed Factor", 0);
    preferences.sync();
    root.MakeImage("photo.tif", 2100, 1100, depth);
    root.MakeWarmSetting();
    ASSERT_TRUE(QFile::copy(root.Path("photo.tif"), root.Path("reference.tif")));
    ASSERT_TRUE(root.RenderWithoutWindow("reference.tif"));

    const TesthostRun run =
        root.Testhost({"--document", root.Path("photo.tif"), "--out", root.Path("result.tif"),
                       "--silent", "--parameters", root.Path("setting.rec")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const auto reference = LoadImage(root.Path("reference.tif"));
    const auto rendered = LoadImage(root.Path("result.tif"));
    EXPECT_EQ(ShareBeyond(*rendered, *reference, 0), 0.0);
    EXPECT_GE(ShareBeyond(*rendered, *LoadImage(root.Path("photo.tif")), 0), 0.5)
        << "the setting shows";
}

INSTANTIATE_TEST_SUITE_P(Depths, FilterRunTest, ::testing::Values(1, 2));

// The photograph and setting of the silent runs below, and in `reference` what the windowless
// run renders of them.
void PrepareSilentRuns(FilterRunRoot& root, std::shared_ptr<VLImageBuffer>& reference) {
    root.MakeImage("photo.tif", 160, 120, 1);
    root.MakeWarmSetting();
    ASSERT_TRUE(QFile::copy(root.Path("photo.tif"), root.Path("reference.tif")));
    ASSERT_TRUE(root.RenderWithoutWindow("reference.tif"));
    reference = LoadImage(root.Path("reference.tif"));
}

// One recorded silent run of the photograph with the setting, which changes the document and
// leaves no server behind.
TesthostRun RunSilently(FilterRunRoot& root) {
    const TesthostRun run = root.Testhost(
        {"--document", root.Path("photo.tif"), "--out", root.Path("out.tif"), "--silent",
         "--parameters", root.Path("setting.rec"), "--record", root.Path("recorded.d")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.Fact("document-changed"), 1);
    EXPECT_EQ(run.Fact("servers-left"), 0);
    return run;
}

// The run wrote what the windowless run rendered.
void ExpectTheWindowlessResult(FilterRunRoot& root,
                               const std::shared_ptr<VLImageBuffer>& reference) {
    if (QFile::exists(root.Path("out.tif"))) {
        EXPECT_LE(ShareBeyond(*LoadImage(root.Path("out.tif")), *reference, 1), 0.001);
    } else {
        ADD_FAILURE() << "no result";
    }
}

// The names of the plug-in's parameter blocks taken before its run (by a crashed session whose
// process id came back, or by another local user) stop nothing: the run makes blocks of its own,
// renders what the windowless run renders, and leaves only what it found.
TEST(FilterParameterBlocks, NamesTakenBeforeASilentRunStopNothing) {
    FilterRunRoot root;
    std::shared_ptr<VLImageBuffer> reference;
    ASSERT_NO_FATAL_FAILURE(PrepareSilentRuns(root, reference));
    for (const bool otherUser : {false, true}) {
        if (otherUser && geteuid() != 0) {
            continue;
        }
        SCOPED_TRACE(otherUser ? "another user's, mode 0644" : "this user's");
        root.beforeTesthost = PlantParameterBlockNames(otherUser);
        QFile::remove(root.Path("out.tif"));
        const TesthostRun run = RunSilently(root);
        EXPECT_EQ(RandomParameterBlocksLeft(run.pid), "");
        RemovePlantedParameterBlockNames(run.pid);
        ExpectTheWindowlessResult(root, reference);
    }
}

// The names the program makes, taken before its run by a stale session or another local user,
// stop nothing either. Its blocks draw a random part (their names travel in the messages); its
// channel, whose name both ends compute, ends that program, and the plug-in starts another on a
// new link. The run renders what the windowless run renders, and every planted name is left as
// it was found.
TEST(ServerNames, NamesTakenBeforeTheServerStartsStopNothing) {
    FilterRunRoot root;
    std::shared_ptr<VLImageBuffer> reference;
    ASSERT_NO_FATAL_FAILURE(PrepareSilentRuns(root, reference));
    struct Case {
        const char* name;
        QStringList names;
        int launches;
    };
    const Case cases[] = {
        {"channel", {"vlipcreq${link}$$", "vlipcrsp${link}$$_receivedCond_waitersCountLock"}, 2},
        {"request ring's mutex", {"vlipcreq${link}$$_mutex"}, 2},
        {"blocks",
         {"OutData${link}_$$_0", "CCOutBuffer${link}_$$_0", "CCInBuffer${link}_$$_0",
          "In${link}_$$_0", "MaskBuffer${link}_$$_0", "imagecnvcolor${link}_$$_"},
         1},
    };
    const QString list = root.Path("planted");
    for (const Case& c : cases) {
        for (const bool otherUser : {false, true}) {
            if (otherUser && geteuid() != 0) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + (otherUser ? ", another user's, mode 0644" : ""));
            QFile::remove(list);
            QFile::remove(root.Path("launches"));
            QFile::remove(root.Path("links"));
            QFile::remove(root.Path("out.tif"));
            root.SetBeforeFirstServer(PlantServerNames(c.names, otherUser, list));
            const TesthostRun run = RunSilently(root);
            EXPECT_EQ(root.Launches(), c.launches);
            QFile planted(list);
            ASSERT_TRUE(planted.open(QIODevice::ReadOnly));
            const QStringList paths =
                QString::fromUtf8(planted.readAll()).split('\n', Qt::SkipEmptyParts);
            EXPECT_EQ(paths.size(), c.names.size());
            for (const QString& path : paths) {
                SCOPED_TRACE(path.toStdString());
                struct stat info {};
                ASSERT_EQ(lstat(QFile::encodeName(path).constData(), &info), 0);
                EXPECT_EQ(info.st_size, 0);
                EXPECT_EQ(info.st_uid, otherUser ? 65534u : geteuid());
                EXPECT_EQ(info.st_mode & 0777, otherUser ? 0644u : 0600u);
                QFile::remove(path);
            }
            // Nothing of the servers' own is left beside them: a channel named after the launch's
            // link and process id, a block with the process id between its separators (other
            // tests' names, which may hold the same digits, are left out of this).
            for (int launch = 0; launch < c.launches; ++launch) {
                const QString server = QString::number(root.LaunchedPid(launch));
                const QString channel = root.LaunchedLink(launch) + server;
                for (const char* prefix : {"vlipcreq", "vlipcrsp", "OutData", "CCOutBuffer",
                                           "CCInBuffer", "In", "MaskBuffer", "imagecnvcolor"}) {
                    const bool isChannel = QByteArray(prefix).startsWith("vlipc");
                    for (const QString& name : QString::fromStdString(ShmNamesStartingWith(prefix))
                                                   .split(' ', Qt::SkipEmptyParts)) {
                        const QString rest = name.section(QLatin1String(prefix), 1);
                        const bool own = isChannel
                                             ? rest == channel || rest.startsWith(channel + "_")
                                             : name.contains("_" + server + "_");
                        EXPECT_FALSE(own) << name.toStdString();
                    }
                }
            }
            ExpectTheWindowlessResult(root, reference);
        }
    }
}

// A server whose plug-in's channel does not exist cannot start: the failure leaves the start-up
// slot, yet never passes through the event loop; the run ends with the error and -1.
TEST(ServerNames, AFailedStartNeverPassesThroughTheEventLoop) {
    FilterRunRoot root;
    QProcess program;
    QProcessEnvironment environment = root.Environment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(EMULSOR_PROGRAM, {"-server:31999", "-clientpid:" + QString::number(getpid())});
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 255) << errors.toStdString();
    EXPECT_TRUE(errors.contains("A general error occurred")) << errors.toStdString();
    EXPECT_FALSE(errors.contains("exception")) << errors.toStdString();
}

}  // namespace

namespace {

// What the host hears when something in the run is missing or refused; no window in any case.
struct HostCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* errorText;  // in the plug-in's or testhost's standard error
};

void PrintTo(const HostCase& c, std::ostream* out) {
    *out << c.name;
}

class HostResultTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostResultTest, AnswersTheHostAsItShould) {
    const HostCase& c = GetParam();
    FilterRunRoot root;
    root.MakeImage("photo.tif", 64, 48, 1);
    QImage selection(64, 48, QImage::Format_Grayscale8);
    selection.fill(200);
    ASSERT_TRUE(selection.save(root.Path("selection.png")));
    root.MakeWarmSetting();
    // The parameters an earlier run stored: a refused or failed run leaves them as they were.
    QStringList arguments = {"--document",   root.Path("photo.tif"),  "--out", root.Path("out.tif"),
                             "--parameters", root.Path("setting.rec")};
    for (QString a : c.arguments) {
        arguments << a.replace("@", root.Path(""));
    }
    root.Environment().insert("EMULSOR_DEBUG", "1");
    const TesthostRun run = root.Testhost(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.errorText))) << run.errors.toStdString();
    EXPECT_EQ(run.Fact("document-changed"), 0);
    EXPECT_EQ(run.Fact("servers-left"), 0) << "a live server is always told to quit";
    EXPECT_EQ(run.Fact("handle-kept"), 1);
    EXPECT_EQ(run.Fact("descriptor-kept"), 1);
    EXPECT_FALSE(QFile::exists(root.Path("out.tif")))
        << "a run that did not succeed writes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostResultTest,
    ::testing::Values(
        HostCase{"MissingCallback", {"--silent", "--missing-callback", "advanceState"}, 1, ""},
        HostCase{
            "MissingDisplayCallback", {"--silent", "--missing-callback", "displayPixels"}, 1, ""},
        HostCase{"MaskCancelled",
                 {"--silent", "--selection", "@selection.png", "--mask-result", "-128"},
                 1,
                 ""},
        HostCase{"MaskOutOfMemory",
                 {"--silent", "--selection", "@selection.png", "--mask-result", "-108"},
                 2,
                 "answered -108"},
        // Without a display the box's text goes to standard error.
        HostCase{"LockedTransparency",
                 {"--transparency", "--locked-transparency"},
                 1,
                 "This filter requires editable transparency."},
        HostCase{"PixelsRefused", {"--silent", "--input-result", "-128"}, 1, ""},
        HostCase{"PixelsFailed", {"--silent", "--input-result", "-30"}, 2, "answered -1"}),
    [](const ::testing::TestParamInfo<HostCase>& param) { return std::string(param.param.name); });

TEST(FilterLaunch, ServerThatCannotStartEndsStartWithMinusOneAndSays) {
    FilterRunRoot root;
    root.MakeImage("photo.tif", 32, 32, 1);
    QFile values(root.Path("machine/native/Software/Velmora/Emulsor 5/values"));
    ASSERT_TRUE(values.open(QIODevice::WriteOnly | QIODevice::Truncate));
    values.write(("ServerPath=" + root.Path("missing/emulsor") + "\n").toUtf8());
    values.close();
    root.Environment().insert("EMULSOR_DEBUG", "1");
    const TesthostRun run = root.Testhost(
        {"--document", root.Path("photo.tif"), "--out", root.Path("out.tif"), "--silent"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(" Unable to launch server at " + root.Path("missing/emulsor") +
                                    "\nError : 2"))
        << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("answered -1"));
}

TEST(FilterLaunch, SymbolicLinkBesideThePluginComesBeforeTheKeyStore) {
    FilterRunRoot root;
    root.MakeImage("photo.tif", 32, 32, 1);
    QDir().mkpath(root.Path("plugins"));
    ASSERT_TRUE(QFile::copy(EMULSOR_HOSTFILTER, root.Path("plugins/hostfilter.so")));
    ASSERT_TRUE(QFile::link(root.Path("launch.sh"), root.Path("plugins/Velmora Emulsor 5.lnk")));
    QFile values(root.Path("machine/native/Software/Velmora/Emulsor 5/values"));
    ASSERT_TRUE(values.open(QIODevice::WriteOnly | QIODevice::Truncate));
    values.write(("ServerPath=" + root.Path("missing/emulsor") + "\n").toUtf8());
    values.close();
    root.plugin = root.Path("plugins/hostfilter.so");
    const TesthostRun run = root.Testhost(
        {"--document", root.Path("photo.tif"), "--out", root.Path("out.tif"), "--silent"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(root.Launches(), 1);
}

// The user stops the render from the editor: the run counts as cancelled and the editor keeps
// the parameters and the descriptor it passed, and the document as it was.
TEST(FilterCancel, ARenderCancelledInTheEditorRecordsNothing) {
    FilterRunRoot root;
    root.MakeImage("photo.tif", 4000, 3000, 2);
    root.MakeWarmSetting();
    const TesthostRun run =
        root.Testhost({"--document", root.Path("photo.tif"), "--out", root.Path("out.tif"),
                       "--silent", "--parameters", root.Path("setting.rec"), "--abort-after", "0"});
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    EXPECT_EQ(run.Fact("handle-kept"), 1);
    EXPECT_EQ(run.Fact("descriptor-kept"), 1);
    EXPECT_FALSE(QFile::exists(root.Path("out.tif")));
    EXPECT_EQ(run.Fact("servers-left"), 0);
}

// Beside the plug-in only a program counts as the link: a folder or a file nobody may run of
// that name leaves the key store's path in force.
TEST(FilterLaunch, AFolderOrAFileThatCannotRunBesideThePluginIsNoLink) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "folder" : "plain file");
        FilterRunRoot root;
        root.MakeImage("photo.tif", 32, 32, 1);
        QDir().mkpath(root.Path("plugins"));
        ASSERT_TRUE(QFile::copy(EMULSOR_HOSTFILTER, root.Path("plugins/hostfilter.so")));
        const QString link = root.Path("plugins/Velmora Emulsor 5.lnk");
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(link));
        } else {
            QFile file(link);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nexit 3\n");
            file.close();
            ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        root.plugin = root.Path("plugins/hostfilter.so");
        const TesthostRun run = root.Testhost(
            {"--document", root.Path("photo.tif"), "--out", root.Path("out.tif"), "--silent"});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(root.Launches(), 1) << "the key store's path started the program";
    }
}

// A selection that covers only the left half: the right half and every transparency sample
// keep their bytes; the selected half shows the setting.
TEST(FilterSelection, PixelsOutsideTheSelectionAndTransparencyKeepTheirBytes) {
    for (const int depth : {1, 2}) {
        FilterRunRoot root;
        root.MakeImage("photo.tif", 80, 60, depth);
        root.MakeWarmSetting();
        QImage selection(80, 60, QImage::Format_Grayscale8);
        selection.fill(0);
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 40; ++x) {
                selection.setPixel(x, y, qRgb(255, 255, 255));
            }
        }
        ASSERT_TRUE(selection.save(root.Path("selection.png")));
        const TesthostRun run =
            root.Testhost({"--document", root.Path("photo.tif"), "--out", root.Path("out.tif"),
                           "--silent", "--parameters", root.Path("setting.rec"), "--selection",
                           root.Path("selection.png"), "--transparency"});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.Fact("outside-kept"), 1) << depth;
        EXPECT_EQ(run.Fact("alpha-kept"), 1) << depth;
        EXPECT_EQ(run.Fact("document-changed"), 1) << depth;
    }
}

}  // namespace

namespace {

QStringList ProgramLines(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The program names its host by the host's version note, and the plug-in carries its own.
TEST(PluginLibrary, PlugInAndHostCarryTheirVersionNotes) {
    for (const char* file : {EMULSOR_HOSTFILTER, EMULSOR_TESTHOST}) {
        SCOPED_TRACE(file);
        platform::FixedVersionBlock block;
        ASSERT_TRUE(platform::ReadVersionNote(file, block));
        EXPECT_EQ(block.signature, platform::kFixedVersionSignature);
        EXPECT_EQ(block.fileVersionMS >> 16, 5u);
    }
}

TEST(PluginLibrary, ExportsOnlyItsEntryAndResourcesAndNeedsNoQt) {
    QStringList exported;
    for (const QString& line : ProgramLines("nm", {"-D", "--defined-only", EMULSOR_HOSTFILTER})) {
        exported << line.section(' ', 2);
    }
    exported.sort();
    EXPECT_EQ(exported,
              (QStringList{"EmulsorEntryPoint", "EmulsorPropertyList", "EmulsorTerminology"}));
    for (const QString& line : ProgramLines("ldd", {EMULSOR_HOSTFILTER})) {
        EXPECT_FALSE(line.contains("Qt")) << line.toStdString();
    }
    for (const QString& line : ProgramLines("nm", {"-D", "--undefined-only", EMULSOR_HOSTFILTER})) {
        const QString symbol = line.trimmed().section(' ', 1).section('@', 0, 0);
        EXPECT_FALSE(symbol == "exit" || symbol == "signal" || symbol == "sigaction")
            << symbol.toStdString();
    }
}

}  // namespace
