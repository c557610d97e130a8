#pragma once
// Real filter runs for the tests: testhost loading the built plug-in, which starts the built
// program through the machine key store's "ServerPath" (a script that notes every launch), all
// in a private root of folders.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <string>

#include "imaging/core/VLImageBuffer.h"

struct TesthostRun {
    int exitCode = -1;
    bool finished = false;
    std::map<std::string, std::string> facts;  // "name value" lines of standard output
    QString errors;
    qint64 pid = 0;  // testhost's process id
    int Fact(const std::string& name) const {
        const auto found = facts.find(name);
        return found == facts.end() ? -9999 : std::stoi(found->second);
    }
};

class FilterRunRoot {
public:
    FilterRunRoot();

    QString Path(const QString& name) const { return root_.path() + "/" + name; }
    // A sample photograph of the given depth at Path(name).
    void MakeImage(const QString& name, int width, int height, int bytesPerSample);
    // A factory setting "Tests|Warm Light" and its settings record at Path("setting.rec").
    void MakeWarmSetting();
    // Renders Path(name) in place with `emulsor -no-ui` and the warm setting.
    bool RenderWithoutWindow(const QString& name);
    TesthostRun Testhost(const QStringList& arguments, bool withDisplay = false,
                         int timeoutMs = 90000);
    // Starts testhost's filter run with the plug-in and `arguments`; the caller waits for it.
    void StartTesthost(QProcess& host, const QStringList& arguments) const;
    int Launches() const;
    // The process id of launch `index` (0 the first), waiting until it is noted; 0 when it was
    // not within the time.
    qint64 LaunchedPid(int index, int timeoutMs = 60000) const;
    // The link name launch `index` was given (noted before its process id); empty when none was.
    QString LaunchedLink(int index) const;
    QProcessEnvironment& Environment() { return environment_; }
    // Shell lines the launch script runs at the first launch only, before it becomes the
    // program: "$$" in them is the program's process id and "$link" its link name.
    void SetBeforeFirstServer(const QString& lines);
    // The plug-in testhost loads; the built one unless a test copied it elsewhere.
    QString plugin = EMULSOR_HOSTFILTER;
    // Shell lines run by the process that then becomes testhost, before it does: "$$" in them
    // is testhost's process id, so they can make what its run will meet.
    QString beforeTesthost;

private:
    QTemporaryDir root_;
    QProcessEnvironment environment_;
};

std::shared_ptr<VLImageBuffer> LoadImage(const QString& path);
// The shared names of one run still in /dev/shm, blank-separated: both channels, the program's
// blocks and the plug-in's parameter blocks, found by the link name and the two processes.
std::string RunNamesLeft(const std::string& link, int host, int server);
// Shell lines for FilterRunRoot::beforeTesthost that make the names of the plug-in's two
// parameter blocks of the process "$$" before its run, as a stale session or another local user
// leaves them: by this user (mode 0600), or by the user 65534 with mode 0644 (needs root).
QString PlantParameterBlockNames(bool otherUser);
// Shell lines for FilterRunRoot::SetBeforeFirstServer that make the logical `names` ("$$" and
// "$link" expanded by the shell) as PlantParameterBlockNames does, and note each path made in the
// file `list`, one a line.
QString PlantServerNames(const QStringList& names, bool otherUser, const QString& list);
// Removes the names PlantParameterBlockNames made for the process `pid`.
void RemovePlantedParameterBlockNames(qint64 pid);
// The parameter blocks of the process `pid` that carry a random part, blank-separated.
std::string RandomParameterBlocksLeft(qint64 pid);
// The link name the program `pid` was started with ("-server:<name>"); empty once it has ended.
std::string ServerLinkName(int pid);
// The largest sample difference of two images of equal geometry, and the share of samples that
// differ by more than `threshold`; -1 when the geometry differs.
double ShareBeyond(const VLImageBuffer& a, const VLImageBuffer& b, int threshold);
