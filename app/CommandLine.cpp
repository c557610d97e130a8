/*
 * Turns the argument list into a CommandLine, or into a rejection with a text for the user.
 * ParseArguments goes through the arguments once, stops at the first bad one, and checks the
 * counts of settings and files only after the last. IsWindowlessRun answers earlier, without
 * walking folders, whether the run needs a display, and so repeats the prefix tests of the parse.
 * A change to the prefixes or their order has to be made in both.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "imaging/io/ImageIOFiles.h"

namespace {

// Leaves *value untouched on failure. The whole text must be a number that fits 32 bits: "4711"
// passes, "4711a" and "2147483648" do not.
bool IsDecimalInteger(const QString& text, qint32* value) {
    if (text.isEmpty()) {
        return false;
    }
    bool ok = false;
    const qint32 number = text.toInt(&ok, 10);
    if (ok) {
        *value = number;
    }
    return ok;
}

}  // namespace

bool HasNoUiArgument(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("-no-ui"))) {
            return true;
        }
    }
    return false;
}

// Follows the parse up to the argument that decides. A well-formed server argument gives false,
// while one that would be refused gives true, so that the refusal is reported without a window.
// For example "-no-ui -server:x" gives false, but "-no-ui missing.jpg -server:x" gives true when
// missing.jpg does not exist, because the parse never gets to the server argument.
bool IsWindowlessRun(const QStringList& arguments) {
    if (!HasNoUiArgument(arguments)) {
        return false;
    }
    // The server course is chosen by the arguments examined before the
    // parse would stop; folders need not be walked for that.
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("-f:")) ||
            argument.startsWith(QLatin1String("-s:")) ||
            argument.startsWith(QLatin1String("-no-ui"))) {
            continue;
        }
        if (argument.startsWith(QLatin1String("-server:"))) {
            // The prefix alone is 8 characters long, so this is a server argument without a link
            // name, which ParseArguments refuses.
            if (argument.size() == 8) {
                return true;
            }
            return false;
        }
        if (argument.startsWith(QLatin1String("-clientpid:"))) {
            qint32 pid = 0;
            return !IsDecimalInteger(argument.mid(11), &pid);
        }
        if (!QFileInfo::exists(argument)) {
            return true;
        }
    }
    return true;
}

namespace {

// Recursive step of AddFolderImages. The visited list holds canonical paths, with links resolved,
// and is shared by the whole walk; without it a link to a parent folder would make the recursion
// endless.
void AddFolderImagesOnce(QStringList& list, const QString& folder, QStringList& visited) {
    const QDir dir(folder);
    if (!dir.exists()) {
        return;
    }
    // A folder reached again through a link is not walked twice.
    const QString canonical = dir.canonicalPath();
    if (visited.contains(canonical)) {
        return;
    }
    visited.append(canonical);
    // Without QDir::CaseSensitive the patterns match in any case, so camera
    // files named "IMG_0001.JPG" are found too.
    const QFileInfoList files = dir.entryInfoList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        // A save's temporary left by an interrupted run is no photograph.
        if (!IsSaveTemporaryName(file.fileName())) {
            list.append(file.absoluteFilePath());
        }
    }
    // Links to folders are followed here. Hidden folders are left out, since QDir::Hidden is not
    // given.
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& sub : folders) {
        AddFolderImagesOnce(list, sub.absoluteFilePath(), visited);
    }
}

}  // namespace

void AddFolderImages(QStringList& list, const QString& folder) {
    // The list of visited folders lasts for one call, so a folder named twice on the command line
    // adds its files twice.
    QStringList visited;
    AddFolderImagesOnce(list, folder, visited);
}

// Appends to result and resets nothing, so the caller passes a fresh CommandLine. After a refusal,
// result still holds what was taken before the bad argument.
bool ParseArguments(const QStringList& arguments, const QStringList& supportedSuffixes,
                    CommandLine& result) {
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("-f:"))) {
            result.fileArguments.append(argument.mid(3));
        } else if (argument.startsWith(QLatin1String("-s:"))) {
            result.settingArguments.append(argument.mid(3));
        } else if (argument.startsWith(QLatin1String("-no-ui"))) {
            // Nothing sets withWindow back to true, so the position of this argument does not
            // matter.
            result.withWindow = false;
        } else if (argument.startsWith(QLatin1String("-server:"))) {
            const QString name = argument.mid(8);
            if (name.isEmpty()) {
                result.rejection = CommandLine::Rejection::kEmptyLinkName;
                result.rejectedArgument = argument;
                return false;
            }
            result.linkName = name;
            // The server course implies no window, even without "-no-ui".
            result.withWindow = false;
            result.serverMode = true;
        } else if (argument.startsWith(QLatin1String("-clientpid:"))) {
            qint32 pid = 0;
            if (!IsDecimalInteger(argument.mid(11), &pid)) {
                result.rejection = CommandLine::Rejection::kBadClientPid;
                result.rejectedArgument = argument;
                return false;
            }
            result.clientPid = pid;
            result.withWindow = false;
            result.serverMode = true;
        } else {
            const QFileInfo info(argument);
            if (!info.exists()) {
                result.rejection = CommandLine::Rejection::kMissingPath;
                result.rejectedArgument = argument;
                return false;
            }
            if (info.isDir()) {
                // Folders ignore supportedSuffixes: a TIFF inside one is neither taken nor named
                // in the wrong-format text. A folder without JPEG files adds nothing and is not
                // refused.
                AddFolderImages(result.fileArguments, argument);
            } else if (supportedSuffixes.contains(info.suffix().toLower(), Qt::CaseSensitive)) {
                if (!info.isReadable()) {
                    result.rejection = CommandLine::Rejection::kUnreadablePath;
                    result.rejectedArgument = argument;
                    return false;
                }
                result.fileArguments.append(argument);
            } else {
                // A wrong format does not end the parse, so the usable files beside it are still
                // taken.
                result.wrongFormatText += info.fileName() + QLatin1Char('\n');
            }
        }
    }
    // Folders are expanded by now, so each image found counts as a file. No setting or a single
    // one goes with any number of files; two settings with three files are refused, two with two
    // pass.
    if (result.settingArguments.size() >= 2 &&
        result.settingArguments.size() != result.fileArguments.size()) {
        result.rejection = CommandLine::Rejection::kSettingCount;
        return false;
    }
    // "notes.txt" alone is refused; "notes.txt a.jpg" passes and leaves "notes.txt\n" in the
    // wrong-format text.
    if (!result.wrongFormatText.isEmpty() && result.fileArguments.isEmpty()) {
        result.rejection = CommandLine::Rejection::kNoUsableFile;
        return false;
    }
    return true;
}

// Gives an empty text when nothing was refused. Translations are looked up by context and English
// text together, so changing either string loses its translation.
QString RejectionMessage(const CommandLine& commandLine) {
    switch (commandLine.rejection) {
        case CommandLine::Rejection::kMissingPath:
            return QCoreApplication::translate("StandaloneHostApplication",
                                               "The file or folder '%1' does not exist.")
                .arg(commandLine.rejectedArgument);
        case CommandLine::Rejection::kUnreadablePath:
            return QCoreApplication::translate("StandaloneHostApplication",
                                               "The file '%1' cannot be read.")
                .arg(commandLine.rejectedArgument);
        case CommandLine::Rejection::kEmptyLinkName:
            return QCoreApplication::translate("StandaloneHostApplication",
                                               "The argument '-server:' needs a link name.");
        case CommandLine::Rejection::kBadClientPid:
            return QCoreApplication::translate("StandaloneHostApplication",
                                               "The argument '%1' needs a decimal process id.")
                .arg(commandLine.rejectedArgument);
        case CommandLine::Rejection::kSettingCount:
            return QCoreApplication::translate(
                       "StandaloneHostApplication",
                       "The number of '-s:' settings (%1) differs from the number of files (%2).")
                .arg(commandLine.settingArguments.size())
                .arg(commandLine.fileArguments.size());
        case CommandLine::Rejection::kNoUsableFile:
            return QCoreApplication::translate("StandaloneHostApplication",
                                               "None of the files can be processed.");
        case CommandLine::Rejection::kNone:
            break;
    }
    return QString();
}

// Only the exact argument counts. ParseArguments has no case for it and would take it for a path,
// so this is asked first.
bool AsksForHelp(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--help"));
}

// Returns a string literal: it stays valid for the whole run and is not to be freed.
const char* UsageText() {
    return "Usage: emulsor [FILE or FOLDER]...\n"
           "       emulsor -no-ui \"-s:SOURCE|CATEGORY|NAME\" FILE or FOLDER...\n"
           "\n"
           "Opens JPEG and TIFF files, and the JPEG files of folders and their sub-folders, in\n"
           "the editor; while an editor runs, a further start hands its files to it.\n"
           "\n"
           "  -no-ui        render without a window: every file is replaced by its rendered\n"
           "                version; a failure ends with a message and a non-zero status\n"
           "  -s:SOURCE|CATEGORY|NAME\n"
           "                the setting to render with; SOURCE is \"factory\" for the\n"
           "                factory catalogue, anything else for your own settings\n"
           "  -f:FILE       an image file, taken without checking it\n"
           "  --help        show this text\n";
}
