// The new-layer replay acted out by testhost: a recorded filter event with the new-layer keys
// reaches the plug-in's notifier, which prepares the target inside one history step and plays
// the filter event again. Each case names the document, the recorded keys and the host's faults,
// and the plays the editor acted out, in order.

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Each test hands a document, recorded keys and extra host arguments to RunFilterEvent, which
// builds a temporary plug-in folder, runs testhost through startup, filter and shutdown, and
// returns the play log and standard error as a ReplayRun. The tests then compare the acts, the
// history step and the registry keys in that log. PrintTo is only declared here and defined in
// AutomationRunTest.cpp, so both files must be linked into one test program.
void PrintTo(const QString& text, std::ostream* out);

namespace {

// Starts with the box title, because the host writes title and text together to standard error;
// counting this string counts the boxes shown.
const QString kText2Start = "Emulsor 5 Layvance: Unable to create a new layer.";
// Leaves out NLab and NLis on purpose: the cases put their own values in front. Warm and 70 come
// back in the rename and opacity acts.
const QString kKeys = "NLav=6,NLfn=Emulsor 5,NLfi=Velmora Emulsor 5,NLln=Warm,NLlo=70";

struct ReplayRun {
    QStringList log;
    QString errors;
    // The pattern has no space after act, so act-failed lines are kept too, in the order they
    // happened.
    QStringList Acts() const { return log.filter(QRegularExpression("^act")); }
    // The prefix goes into the pattern unescaped, so it must hold no special regex characters.
    // Without a match the result is a null string, which makes a comparison fail instead of
    // reading from an empty list.
    QString Last(const QString& prefix) const {
        const QStringList found = log.filter(QRegularExpression("^" + prefix));
        return found.isEmpty() ? QString() : found.last();
    }
};

// How the copies after the first lie in their plug-in folders: copies of the file, or links to
// the first copy (the loader then hands out the one library for both).
enum class CopyKind { kFile, kSymbolicLink, kHardLink };

const char* Name(CopyKind kind) {
    return kind == CopyKind::kFile           ? "copy"
           : kind == CopyKind::kSymbolicLink ? "symbolic link"
                                             : "hard link";
}

// copies: how many copies of the plug-in lie below the plug-in folder.
ReplayRun RunFilterEvent(const QString& layers, const QString& keys, const QStringList& extra = {},
                         int copies = 1, CopyKind kind = CopyKind::kFile) {
    // The folder is deleted when this function returns, so the log has to be read into the result
    // before that.
    QTemporaryDir dir;
    const QString first = dir.path() + "/plugins/copy1/layerplug.so";
    for (int i = 1; i <= copies; ++i) {
        const QString folder = dir.path() + QString("/plugins/copy%1").arg(i);
        QDir().mkpath(folder);
        const QString path = folder + "/layerplug.so";
        // The first copy is a real file whatever the kind, since the links made in later rounds
        // need it as their target.
        if (i == 1 || kind == CopyKind::kFile) {
            QFile::copy(EMULSOR_LAYERPLUG, path);
        } else if (kind == CopyKind::kSymbolicLink) {
            // On Unix QFile::link makes a symbolic link, so the hard link below needs the system
            // call.
            QFile::link(first, path);
        } else {
            ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData());
        }
    }
    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    // LC_ALL and LC_MESSAGES outrank LANG; left in place, they could turn the box texts that the
    // tests count into another language.
    environment.remove("LC_ALL");
    environment.remove("LC_MESSAGES");
    environment.insert("LANG", "C.UTF-8");
    host.setProcessEnvironment(environment);
    const QString log = dir.path() + "/play.log";
    // The extra arguments go last, after the fixed ones. The keys line is logged after each step,
    // so a run gives one for startup, one for filter and one for shutdown.
    host.start(EMULSOR_TESTHOST, QStringList{"automation", "--plugins", dir.path() + "/plugins",
                                             "--steps", "startup,filter,shutdown", "--major", "13",
                                             "--layers", layers, "--event", keys, "--log", log} +
                                     extra);
    // A host that hangs is killed after a minute and then waited for, so the test goes on with
    // whatever was logged so far.
    if (!host.waitForFinished(60000)) {
        host.kill();
        host.waitForFinished(5000);
    }
    ReplayRun run;
    run.errors = QString::fromUtf8(host.readAllStandardError());
    QFile file(log);
    // If the host wrote no log, the list stays empty and the tests fail on the lines they miss;
    // the exit code is not passed on.
    if (file.open(QIODevice::ReadOnly)) {
        run.log = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    return run;
}

// Both replay lines demand replay-flag 1, so the key must be set at the moment the filter is
// played again. A layer is replayed with NLap 1 and no NLsl value, a smart object with NLap 0 and
// NLsl 1.
const QString kReplayLayer = "act replay \"Velmora Emulsor 5\" NLap 1 NLsl - keys 1 replay-flag 1";
const QString kReplaySmart = "act replay \"Velmora Emulsor 5\" NLap 0 NLsl 1 keys 2 replay-flag 1";

TEST(NewLayerReplay, EachTargetIsPreparedAsTheRecordedKeysSay) {
    const struct Case {
        const char* label;
        QString layers;
        QString keys;
        QStringList faults;
        // The whole list is compared, so an extra, missing or reordered act fails the case. With
        // smart:2 the document starts with two filter entries, the replay adds the third, and
        // therefore filterFX 3 is the one deleted.
        QStringList acts;
        int text2;
    } cases[] = {
        {"plain layer",
         "plain",
         "NLab=0,NLis=0,NLdu=0,NLde=0," + kKeys,
         {},
         {"act copy-to-layer", "act select transparency", "act make below", "act rename \"Warm\"",
          "act opacity 70", kReplayLayer, "act deselect"},
         0},
        {"background with NLis: the copy still happens",
         "background",
         "NLab=0,NLis=1," + kKeys,
         {},
         {"act copy-to-layer", "act select transparency", "act make below", "act rename \"Warm\"",
          "act opacity 70", kReplayLayer, "act deselect"},
         0},
        {"NLab: an empty layer above, no copy, no deselect",
         "plain",
         "NLab=1,NLis=0," + kKeys,
         {},
         {"act make above", "act rename \"Warm\"", "act opacity 70", kReplayLayer},
         0},
        {"NLde on a layer over the background: only a duplicate",
         "background,plain",
         "NLab=0,NLis=1,NLde=1," + kKeys,
         {},
         {"act duplicate version 2", "act rename \"Warm\"", "act opacity 70", kReplayLayer},
         0},
        {"NLdu: a further copy instead of the empty layer",
         "plain",
         "NLab=0,NLis=0,NLdu=1," + kKeys,
         {},
         {"act copy-to-layer", "act copy-to-layer", "act rename \"Warm\"", "act opacity 70",
          kReplayLayer},
         0},
        {"smart object: the replay's entry goes, then the selection",
         "background,smart:2",
         "NLab=0,NLis=0," + kKeys,
         {},
         {"act rename \"Warm\"", "act opacity 70", kReplaySmart, "act delete filterFX 3",
          "act deselect"},
         0},
        {"a smart filter count that cannot be read deletes nothing",
         "background,smart:2",
         "NLab=0,NLis=0," + kKeys,
         {"--list-count-result", "-1"},
         {"act rename \"Warm\"", "act opacity 70", kReplaySmart, "act deselect"},
         0},
        {"a copy the host cannot make becomes a duplicate",
         "plain",
         "NLab=0,NLis=0," + kKeys,
         {"--copy-result", "-25570"},
         {"act-failed \"CpTL\" -25570", "act duplicate version 2", "act select transparency",
          "act make below", "act rename \"Warm\"", "act opacity 70", kReplayLayer, "act deselect"},
         0},
        {"a layer the host cannot make: text 2 once, the rest still runs",
         "plain",
         "NLab=0,NLis=0," + kKeys,
         {"--make-result", "-25920"},
         {"act copy-to-layer", "act select transparency", "act-failed \"Mk  \" -25920",
          "act rename \"Warm\"", "act opacity 70", kReplayLayer, "act deselect"},
         1},
        {"no name and no opacity recorded",
         "plain",
         "NLav=6,NLab=1,NLis=0,NLfn=Emulsor 5,NLfi=Velmora Emulsor 5",
         {},
         {"act make above", kReplayLayer},
         0},
    };
    for (const Case& c : cases) {
        const ReplayRun run = RunFilterEvent(c.layers, c.keys, c.faults);
        EXPECT_EQ(run.Acts(), c.acts) << c.label << "\n" << run.log.join('\n').toStdString();
        // However many acts a case has, they share one history step, and it ends with 0 even where
        // a copy or make was refused and the work went on.
        EXPECT_EQ(run.log.count("history-begin \"Apply Filter in New Layer\""), 1) << c.label;
        EXPECT_EQ(run.Last("history-end"), "history-end 0") << c.label;
        EXPECT_EQ(run.errors.count(kText2Start), c.text2) << c.label;
        // The replay-flag key lives only for the history step.
        EXPECT_EQ(run.log.filter("replay-flag 1").filter(QRegularExpression("^keys")).size(), 0)
            << c.label;
    }
}

// Each row spoils one condition and keeps the others valid, so a check that is dropped shows up as
// its own failing row.
TEST(NewLayerReplay, EventsThatAreNotANewLayerRunOfTheMakersFilterAreIgnored) {
    const struct Case {
        const char* label;
        QString keys;
        // Chooses the id the event is played under. The last row has faultless keys and differs
        // only in using a four-character code.
        QStringList extra;
    } cases[] = {
        {"record version 5", "NLav=5,NLab=0,NLis=0,NLfn=E,NLfi=Velmora Emulsor 5", {}},
        {"no record version", "NLab=0,NLis=0,NLfn=E,NLfi=Velmora Emulsor 5", {}},
        {"no NLfn", "NLav=6,NLab=0,NLis=0,NLfi=Velmora Emulsor 5", {}},
        {"no NLis", "NLav=6,NLab=0,NLfn=E,NLfi=Velmora Emulsor 5", {}},
        {"another maker",
         "NLav=6,NLab=0,NLis=0,NLfn=E,NLfi=Otherco Grain",
         {"--event-id", "Otherco Grain"}},
        {"the maker's token alone",
         "NLav=6,NLab=0,NLis=0,NLfn=E,NLfi=Velmora",
         {"--event-id", "Velmora"}},
        {"a four-character event id",
         "NLav=6,NLab=0,NLis=0,NLfn=E,NLfi=Velmora Emulsor 5",
         {"--event-code", "Vlm5"}},
    };
    for (const Case& c : cases) {
        const ReplayRun run = RunFilterEvent("plain", c.keys, c.extra);
        // Shows that the filter event really was recorded; without this, an empty list of acts
        // could also come from a host that did nothing.
        EXPECT_EQ(run.log.filter(QRegularExpression("^record ")).size(), 1) << c.label;
        EXPECT_EQ(run.Last("history-steps"), "history-steps 0") << c.label;
        EXPECT_TRUE(run.Acts().isEmpty()) << c.label;
    }
}

// Here the key is present but holds s: text instead of a number, so the history step is opened
// before the read fails. A missing NLis, as in the test above, opens no step.
TEST(NewLayerReplay, AnUnreadableNeededKeyEndsTheHistoryStepQuietlyWithNoChange) {
    for (const char* broken : {"NLis=s:yes,NLab=0", "NLis=0,NLab=s:no"}) {
        const ReplayRun run = RunFilterEvent("plain", QString(broken) + "," + kKeys);
        EXPECT_EQ(run.log.count("history-begin \"Apply Filter in New Layer\""), 1) << broken;
        EXPECT_EQ(run.Last("history-end"), "history-end 0") << broken;
        EXPECT_TRUE(run.Acts().isEmpty()) << broken;
    }
}

// A second copy, whether a file of its own or a link to the first, is refused once and
// installs nothing: one filter event makes one history step and one new layer.
TEST(NewLayerReplay, WithASecondCopyLoadedOneFilterEventIsReplayedOnce) {
    for (const CopyKind kind : {CopyKind::kFile, CopyKind::kSymbolicLink, CopyKind::kHardLink}) {
        // NLab=1 is the shortest path: one empty layer is made above and nothing is copied, which
        // keeps the layer count easy to check.
        const ReplayRun run = RunFilterEvent("plain", "NLab=1,NLis=0," + kKeys, {}, 2, kind);
        EXPECT_EQ(run.errors.count("There is already a copy of Layvance loaded."), 1)
            << Name(kind) << ": " << run.errors.toStdString();
        EXPECT_EQ(run.log.count("history-begin \"Apply Filter in New Layer\""), 1) << Name(kind);
        EXPECT_EQ(run.log.filter(QRegularExpression("^act replay ")).size(), 1) << Name(kind);
        EXPECT_EQ(run.log.filter(QRegularExpression("^notify 2 ")).size(), 0) << Name(kind);
        // Each layer shows one bracket in the layers line: the plain layer and the new one make 2.
        // A second replay would make it 3.
        EXPECT_EQ(run.Last("layers").count('['), 2)
            << Name(kind) << ": " << run.Last("layers").toStdString();
    }
}

// The code decides what a refused copy means: -25570 in the table above falls back to a duplicate,
// while -1 stops before the rename, the opacity and the replay.
TEST(NewLayerReplay, AFailedStepEndsTheWorkWithItsErrorAndTheReplayFlagKeyStillGoes) {
    const ReplayRun run =
        RunFilterEvent("plain", "NLab=0,NLis=0," + kKeys, {"--copy-result", "-1"});
    EXPECT_EQ(run.Acts(), QStringList{"act-failed \"CpTL\" -1"});
    EXPECT_EQ(run.Last("history-end"), "history-end -1");
    // The last keys line follows shutdown, which explains filter-event 0. The check below also
    // covers the line written right after the filter step.
    EXPECT_EQ(run.Last("keys"), "keys filter-event 0 limited-host 0 replay-flag 0");
    EXPECT_EQ(run.log.filter(QRegularExpression("^keys .*replay-flag 1")).size(), 0);
}

}  // namespace
