/*
 * Gives the filter tests a private folder tree, a process environment pointing into it, and
 * helpers that run the programs there and inspect what they leave. The key store names a generated
 * shell script as the server, and that script appends to two text files at each start, from which
 * the launch queries read counts, process ids and link names. Images and the setting must be made
 * before a run that uses them. The free functions plant, find and remove shared names in /dev/shm
 * by process id and link, and compare rendered images sample by sample.
 */
#include "hostfilter/FilterRunSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <cstdlib>
#include <cstring>

#include "hostlink/SettingsRecord.h"
#include "hostlink_transport/LinkTestSupport.h"
#include "hostlink_transport/ShmNames.h"
#include "imaging/io/ImageIO.h"
#include "model/SettingFile.h"
#include "tools/SampleFiles.h"

FilterRunRoot::FilterRunRoot() {
    for (const char* folder : {"share", "home", "run", "machine"}) {
        QDir().mkpath(Path(folder));
    }
    // A runtime directory is expected to be accessible to its owner alone, hence mode 0700.
    QFile::setPermissions(Path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Starting from the caller's environment keeps DISPLAY, which Testhost removes again unless a
    // display is asked for.
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("EMULSOR_DATA_DIR", Path("share"));
    environment_.insert("XDG_DATA_HOME", Path("home"));
    environment_.insert("XDG_CONFIG_HOME", Path("home"));
    environment_.insert("XDG_RUNTIME_DIR", Path("run"));
    environment_.insert("EMULSOR_MACHINE_CONFIG", Path("machine"));
    environment_.insert("EMULSOR_TESTING", "1");
    // A value inherited from the developer's shell would change what the runs print; tests that
    // want it set it through Environment().
    environment_.remove("EMULSOR_DEBUG");
    // Every start of the program is noted, so a test can tell a re-attach from a new server.
    SetBeforeFirstServer(QString());
    const QString key = Path("machine/native/Software/Velmora/Emulsor 5");
    QDir().mkpath(key);
    QFile values(key + "/values");
    values.open(QIODevice::WriteOnly);
    values.write(("ServerPath=" + Path("launch.sh") + "\n").toUtf8());
    // The usage-report question is answered, so no dialog comes between the runs and the keys;
    // the window's news feed stays off, so no run reaches out for it.
    QSettings preferences(Path("home/Velmora/Emulsor 5.conf"), QSettings::IniFormat);
    // These values reach the file at the latest when `preferences` is destroyed at the end of the
    // constructor, before a run can start.
    preferences.setValue("FilterDialog/AnalyticsEnabled", false);
    preferences.setValue("RSSFeed/Allow Network Connection", false);
}

void FilterRunRoot::SetBeforeFirstServer(const QString& lines) {
    QFile script(Path("launch.sh"));
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The link is noted before the process id, so whoever sees the id can already read the link.
    // The line count is 1 only at the first launch, and removing the launches file makes the next
    // launch the first again. The final exec keeps the process id, so the noted "$$" is the
    // program's own. All four places are filled in one pass, so a "%1" inside the inserted lines
    // stays as it is.
    script.write(
        QStringLiteral("#!/bin/sh\necho \"${1#-server:}\" >> '%4'\necho $$ >> '%1'\n"
                       "if [ \"$(wc -l < '%1')\" -eq 1 ]; then\nlink=${1#-server:}\n:\n%3\nfi\n"
                       "exec '%2' \"$@\"\n")
            .arg(Path("launches"), EMULSOR_PROGRAM, lines, Path("links"))
            .toUtf8());
    // Closing flushes the buffered text, so a process started next reads the whole script.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void FilterRunRoot::MakeImage(const QString& name, int width, int height, int bytesPerSample) {
    QString error;
    if (!WriteSampleImage(Path(name), *MakeSampleScene(width, height, bytesPerSample, 0.05),
                          QByteArray(), 300.0, &error)) {
        // qFatal ends the whole test process, not just the current test.
        qFatal("%s", qPrintable(error));
    }
}

void FilterRunRoot::MakeWarmSetting() {
    const QString path = WriteFactorySetting(Path("share"), "Tests", "Warm Light", 30);
    ParameterSet set;
    if (path.isEmpty() || !ReadSettingFile(path, set)) {
        qFatal("no setting");
    }
    // The record holds the same values as the factory setting that RenderWithoutWindow selects by
    // name, which makes the two renders comparable.
    QFile record(Path("setting.rec"));
    record.open(QIODevice::WriteOnly);
    record.write(EncodeSettingsRecord(set));
}

// Needs MakeWarmSetting first and overwrites the named image. A program still running after two
// minutes gives false and is killed as the QProcess is destroyed.
bool FilterRunRoot::RenderWithoutWindow(const QString& name) {
    QProcess program;
    QProcessEnvironment environment = environment_;
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(EMULSOR_PROGRAM, {"-no-ui", "-s:factory|Tests|Warm Light", Path(name)});
    return program.waitForFinished(120000) && program.exitCode() == 0;
}

TesthostRun FilterRunRoot::Testhost(const QStringList& arguments, bool withDisplay, int timeoutMs) {
    QProcess host;
    QProcessEnvironment environment = environment_;
    if (!withDisplay) {
        environment.remove("DISPLAY");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    }
    host.setProcessEnvironment(environment);
    StartTesthost(host, arguments);
    TesthostRun run;
    // Must be read before the wait, since QProcess reports 0 once the process has ended.
    run.pid = host.processId();
    run.finished = host.waitForFinished(timeoutMs);
    if (!run.finished) {
        host.kill();
        // Waits for the killed process to end, so its output can be collected below.
        host.waitForFinished(5000);
    }
    run.exitCode = host.exitCode();
    run.errors = QString::fromUtf8(host.readAllStandardError());
    for (const QByteArray& line : host.readAllStandardOutput().split('\n')) {
        // Splits at the first blank: "servers-left 0" becomes the fact "servers-left" with value
        // "0". Lines with no blank, or starting with one, are skipped, and a repeated name keeps
        // its last value.
        const int blank = line.indexOf(' ');
        if (blank > 0) {
            run.facts[line.left(blank).toStdString()] = line.mid(blank + 1).trimmed().toStdString();
        }
    }
    return run;
}

void FilterRunRoot::StartTesthost(QProcess& host, const QStringList& arguments) const {
    const QStringList run = QStringList{"filter", "--plugin", plugin} + arguments;
    if (beforeTesthost.isEmpty()) {
        host.start(EMULSOR_TESTHOST, run);
        return;
    }
    // With sh -c the first argument after the script is "$0", here testhost, and the rest are
    // "$@". Because exec keeps the process id, "$$" in the planted lines equals host.processId().
    host.start("/bin/sh",
               QStringList{"-c", beforeTesthost + "\nexec \"$0\" \"$@\"", EMULSOR_TESTHOST} + run);
}

int FilterRunRoot::Launches() const {
    QFile launches(Path("launches"));
    if (!launches.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return static_cast<int>(launches.readAll().count('\n'));
}

qint64 FilterRunRoot::LaunchedPid(int index, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    do {
        QFile launches(Path("launches"));
        if (launches.open(QIODevice::ReadOnly)) {
            // Only whole lines: the script may be writing the next one.
            const QList<QByteArray> lines = launches.readAll().split('\n');
            // Splitting leaves one extra piece after the last newline: "41\n57\n" gives three, so
            // index 1 is ready, while a half-written "41\n5" gives two and the loop polls again.
            if (lines.size() > index + 1) {
                return lines.at(index).toLongLong();
            }
        }
        QThread::msleep(50);
    } while (clock.elapsed() < timeoutMs);
    return 0;
}

// Does not wait; call it once LaunchedPid has returned an id for the same index, as the link line
// is then already there.
QString FilterRunRoot::LaunchedLink(int index) const {
    QFile links(Path("links"));
    if (!links.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QList<QByteArray> lines = links.readAll().split('\n');
    return lines.size() > index + 1 ? QString::fromUtf8(lines.at(index)) : QString();
}

std::string RunNamesLeft(const std::string& link, int host, int server) {
    std::string left = ChannelObjectsLeft(link, host) + " " + ChannelObjectsLeft(link, server);
    for (const char* block :
         {"OutData", "CCOutBuffer", "CCInBuffer", "In", "MaskBuffer", "imagecnvcolor"}) {
        left += " " + ShmNamesStartingWith(block + link + "_" + std::to_string(server) + "_");
    }
    // The fixed names end in the process id and a 0, so host 412 gives "GetParams4120"; those with
    // a random part are added below.
    for (const char* block : {"GetParams", "SetParams"}) {
        const std::string name = block + std::to_string(host) + "0";
        if (ShmNamesStartingWith(name).find(name) != std::string::npos) {
            left += " " + name;
        }
    }
    left += " " + RandomParameterBlocksLeft(host);
    // Blanks are added even between empty pieces, so a run that left nothing yields only blanks,
    // which must become an empty string.
    const std::size_t first = left.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : left.substr(first);
}

QString PlantParameterBlockNames(bool otherUser) {
    const QString names = QStringLiteral(
        "/dev/shm/emulsor-$(id -u)-GetParams$$0 "
        "/dev/shm/emulsor-$(id -u)-SetParams$$0");
    if (otherUser) {
        // The outer shell expands the names before setpriv changes the user, so they carry this
        // user's id and the outer "$$" although user 65534 owns the files. A failed creation exits
        // with 90 before testhost starts.
        return QStringLiteral(
                   "for name in %1; do setpriv --reuid=65534 --regid=65534 "
                   "--clear-groups /bin/sh -c 'umask 022; : > \"$0\"' \"$name\" "
                   "|| exit 90; done")
            .arg(names);
    }
    // The parentheses confine the umask to a subshell; otherwise testhost would inherit it.
    return QStringLiteral("for name in %1; do (umask 077; : > \"$name\") || exit 90; done")
        .arg(names);
}

QString PlantServerNames(const QStringList& names, bool otherUser, const QString& list) {
    const QString make = otherUser
                             ? QStringLiteral(
                                   "setpriv --reuid=65534 --regid=65534 --clear-groups /bin/sh -c "
                                   "'umask 022; : > \"$0\"' \"$path\"")
                             : QStringLiteral("(umask 077; : > \"$path\")");
    QString lines;
    for (const QString& name : names) {
        // A path is listed only if its creation succeeded, so comparing the list's length with
        // `names` shows whether all were planted.
        lines +=
            QStringLiteral("path=\"/dev/shm/emulsor-$(id -u)-%1\"; %2 && echo \"$path\" >> '%3'\n")
                .arg(name, make, list);
    }
    return lines;
}

void RemovePlantedParameterBlockNames(qint64 pid) {
    for (const char* block : {"GetParams", "SetParams"}) {
        // Must spell the name just as the planting shell did: process id, then 0, with no
        // separator.
        QFile::remove(QStringLiteral("/dev/shm%1%2%3%4")
                          .arg(QString::fromStdString(platform::PerUserObjectPrefix()),
                               QString::fromLatin1(block))
                          .arg(pid)
                          .arg(0));
    }
}

std::string RandomParameterBlocksLeft(qint64 pid) {
    std::string left;
    for (const char* block : {"GetParams", "SetParams"}) {
        // The underscore keeps process 41 from matching blocks of 412, and leaves out the fixed
        // names, which end in 0 instead.
        const std::string found = ShmNamesStartingWith(block + std::to_string(pid) + "_");
        left += (left.empty() || found.empty() ? "" : " ") + found;
    }
    return left;
}

std::string ServerLinkName(int pid) {
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (pid <= 0 || !command.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Linux separates the arguments in cmdline with NUL bytes; "-server:31999" yields "31999"
    // after its eight-character prefix is cut.
    for (const QByteArray& argument : command.readAll().split('\0')) {
        if (argument.startsWith("-server:")) {
            return argument.mid(8).toStdString();
        }
    }
    return {};
}

std::shared_ptr<VLImageBuffer> LoadImage(const QString& path) {
    ImageIO io;
    io.Load(path);
    return io.image;
}

// Counts single channel samples, not pixels: with threshold 1, 100 against 101 passes and 100
// against 102 counts. One such sample in a 2 by 2 image of three channels gives 1/12. The right
// and bottom bounds are exclusive.
double ShareBeyond(const VLImageBuffer& a, const VLImageBuffer& b, int threshold) {
    if (a.bounds != b.bounds || a.bytesPerSample != b.bytesPerSample || a.channels != b.channels) {
        return -1.0;
    }
    long beyond = 0;
    long total = 0;
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y) {
        for (int x = a.bounds.left; x < a.bounds.right; ++x) {
            for (int c = 0; c < a.channels; ++c) {
                int va = 0;
                int vb = 0;
                if (a.bytesPerSample == 2) {
                    uint16_t sa = 0;
                    uint16_t sb = 0;
                    // Copying the bytes avoids relying on the address being aligned for a 16-bit
                    // read.
                    std::memcpy(&sa, a.PixelAddress(x, y) + c * 2, 2);
                    std::memcpy(&sb, b.PixelAddress(x, y) + c * 2, 2);
                    va = sa;
                    vb = sb;
                } else {
                    va = a.PixelAddress(x, y)[c];
                    vb = b.PixelAddress(x, y)[c];
                }
                beyond += std::abs(va - vb) > threshold ? 1 : 0;
                ++total;
            }
        }
    }
    // An image without samples counts as equal, which also avoids dividing by zero.
    return total == 0 ? 0.0 : static_cast<double>(beyond) / static_cast<double>(total);
}
