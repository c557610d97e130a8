#pragma once
// The command line of the program:
//   "-f:<path>"        an image file, taken unchecked
//   "-s:<setting>"     a setting for the windowless render ("source|category|name")
//   "-no-ui..."        no window (anything that begins with "-no-ui")
//   "-server:<name>"   serve the filter plug-in over the named link
//   "-clientpid:<n>"   the plug-in's process id (decimal)
//   an existing file   taken when its suffix (lower-cased) is supported, else
//                      named in the wrong-format text
//   an existing folder its JPEG files, sub-folders included
// Prefixes are compared case-sensitively, in this order. "--help" alone asks
// for the usage text (AsksForHelp). GUI thread only.

#include <QString>
#include <QStringList>

struct CommandLine {
    // Why a command line was refused.
    enum class Rejection {
        kNone,
        kMissingPath,     // an argument names nothing that exists
        kUnreadablePath,  // an image file that this user may not read
        kEmptyLinkName,   // "-server:" without a name
        kBadClientPid,    // "-clientpid:" without a decimal number
        kSettingCount,    // two or more "-s:" whose number differs from the files'
        kNoUsableFile,    // only files of a wrong format
    };

    QStringList fileArguments;
    QStringList settingArguments;
    bool withWindow = true;
    QString linkName;
    qint32 clientPid = 0;
    bool serverMode = false;
    // The names (without folder) of files of a wrong format, each followed
    // by "\n".
    QString wrongFormatText;
    Rejection rejection = Rejection::kNone;
    // The argument that ended the parse, for kMissingPath, kUnreadablePath,
    // kEmptyLinkName and kBadClientPid.
    QString rejectedArgument;
};

// Examines the arguments after the program's own name. False when the
// command line is refused (result.rejection says why); the wrong-format text
// is filled either way, and refused only when no file is left.
bool ParseArguments(const QStringList& arguments, const QStringList& supportedSuffixes,
                    CommandLine& result);

// Appends the absolute path of every "*.jpg" and "*.jpeg" file of the folder
// (case-insensitive, in the order the file system lists them), then those of
// its sub-folders, depth first. A folder that does not exist adds nothing;
// temporaries of interrupted saves are skipped.
void AddFolderImages(QStringList& list, const QString& folder);

// True when any argument begins with "-no-ui".
bool HasNoUiArgument(const QStringList& arguments);

// A run without any window: "-no-ui" given and the arguments do not select
// the server course. Such a run needs no display and reports on standard
// error.
bool IsWindowlessRun(const QStringList& arguments);

// A text for the user that says why the command line was refused.
QString RejectionMessage(const CommandLine& commandLine);

// True when an argument is "--help"; the program then prints UsageText() and
// does nothing else.
bool AsksForHelp(const QStringList& arguments);
const char* UsageText();
