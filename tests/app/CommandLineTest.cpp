// The command line: prefixes, files and folders, and what refuses it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "AppTestSupport.h"
#include "app/CommandLine.h"

namespace {

// Feeds argument lists to the parser and checks which files, settings and mode come out, or which
// rejection. The fixture gives each test a temporary folder of its own, filled with one-byte
// files, since the parser looks at names, existence and access and not at image content. This
// suffix list is in lower case while some test files use capitals, so matching has to ignore case.
// The last test holds the quick windowless check against the full parse.
const QStringList kSuffixes = {"jpg", "jpeg", "tif", "tiff"};

void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test goes on, already marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

class CommandLineTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }
    QTemporaryDir dir_;
};

TEST_F(CommandLineTest, ArgumentsByPrefix) {
    Touch(Path("photo.JPG"));
    CommandLine line;
    // A path after -f: is taken without looking for it on disk, while a bare path has to exist.
    // -no-ui is matched as a prefix, so trailing text still switches the window off.
    ASSERT_TRUE(ParseArguments(
        {"-f:/does/not/exist.tif", "-s:factory|Cat|Name", "-no-ui-whatever", Path("photo.JPG")},
        kSuffixes, line));
    EXPECT_EQ(line.fileArguments, QStringList({"/does/not/exist.tif", Path("photo.JPG")}));
    EXPECT_EQ(line.settingArguments, QStringList({"factory|Cat|Name"}));
    EXPECT_FALSE(line.withWindow);
    EXPECT_FALSE(line.serverMode);
    EXPECT_TRUE(HasNoUiArgument({"a", "-no-uiX"}));
    // Prefixes are compared with case, so -No-ui does not count.
    EXPECT_FALSE(HasNoUiArgument({"-No-ui"}));
}

TEST_F(CommandLineTest, ServerArguments) {
    CommandLine line;
    // Naming a server link also turns the window off, without any -no-ui.
    ASSERT_TRUE(ParseArguments({"-server:link42", "-clientpid:1234"}, kSuffixes, line));
    EXPECT_TRUE(line.serverMode);
    EXPECT_FALSE(line.withWindow);
    EXPECT_EQ(line.linkName, "link42");
    EXPECT_EQ(line.clientPid, 1234);

    CommandLine pidOnly;
    // A client id alone is enough to choose server mode. Negative numbers pass, since the value
    // only has to be a whole number.
    ASSERT_TRUE(ParseArguments({"-clientpid:-7"}, kSuffixes, pidOnly));
    EXPECT_TRUE(pidOnly.serverMode);
    EXPECT_EQ(pidOnly.clientPid, -7);
}

TEST_F(CommandLineTest, RefusedCommandLines) {
    Touch(Path("a.jpg"));
    Touch(Path("notes.txt"));
    struct Case {
        QStringList arguments;
        CommandLine::Rejection rejection;
    };
    // One case for each way to be refused. 12a shows that a number with trailing text is not cut
    // to 12. Two settings with one file break the rule that several settings must match the files
    // in number.
    const Case cases[] = {
        {{Path("missing.jpg")}, CommandLine::Rejection::kMissingPath},
        {{"-server:"}, CommandLine::Rejection::kEmptyLinkName},
        {{"-clientpid:12a"}, CommandLine::Rejection::kBadClientPid},
        {{"-clientpid:"}, CommandLine::Rejection::kBadClientPid},
        {{"-s:a|b|c", "-s:a|b|d", Path("a.jpg")}, CommandLine::Rejection::kSettingCount},
        {{Path("notes.txt")}, CommandLine::Rejection::kNoUsableFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        CommandLine line;
        EXPECT_FALSE(ParseArguments(c.arguments, kSuffixes, line));
        EXPECT_EQ(line.rejection, c.rejection);
        EXPECT_FALSE(RejectionMessage(line).isEmpty());
    }
}

// An image file the user may not read is refused by name rather than opened as a broken file.
TEST_F(CommandLineTest, AnImageTheUserMayNotReadIsRefused) {
    const QString path = Path("private.jpg");
    Touch(path);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    // Returns a plain bool so that the verdict can also be carried out of a child process as its
    // exit status.
    const auto parse = [&path] {
        CommandLine line;
        const bool accepted = ParseArguments({path}, kSuffixes, line);
        return !accepted && line.rejection == CommandLine::Rejection::kUnreadablePath &&
               RejectionMessage(line) == "The file '" + path + "' cannot be read.";
    };
    // Without root rights mode 0 already blocks reading, so the parse can run right here.
    if (geteuid() != 0) {
        EXPECT_TRUE(parse());
        return;
    }
    // Root reads every file: the parse runs as another user, who can reach the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. Status 100 keeps a failed switch apart from a failed parse, which gives 1.
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(100);
        }
        // _exit runs no destructors or exit handlers, so the child neither deletes the parent's
        // temporary folder nor carries on with the test run.
        _exit(parse() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended by itself and not through a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(CommandLineTest, WrongFormatFilesAreNamedAndTheRestIsKept) {
    Touch(Path("notes.txt"));
    Touch(Path("b.jpeg"));
    CommandLine line;
    ASSERT_TRUE(ParseArguments({Path("notes.txt"), Path("b.jpeg")}, kSuffixes, line));
    // Holds bare file names, each ended by a newline. The line is accepted because one usable file
    // is left; notes.txt alone is refused as kNoUsableFile.
    EXPECT_EQ(line.wrongFormatText, "notes.txt\n");
    EXPECT_EQ(line.fileArguments, QStringList({Path("b.jpeg")}));
}

TEST_F(CommandLineTest, TwoSettingsWithTwoFilesAreAccepted) {
    Touch(Path("a.jpg"));
    Touch(Path("b.jpg"));
    CommandLine line;
    // Two settings and two files agree in number. The same count with a single file is refused
    // above.
    EXPECT_TRUE(
        ParseArguments({"-s:x|y|z", "-s:x|y|w", Path("a.jpg"), Path("b.jpg")}, kSuffixes, line));
}

TEST_F(CommandLineTest, FoldersGiveTheirJpegFilesDepthFirst) {
    Touch(Path("top/one.jpg"));
    Touch(Path("top/TWO.JPEG"));
    Touch(Path("top/three.tif"));
    Touch(Path("top/notes.txt"));
    Touch(Path("top/sub/four.jpg"));
    Touch(Path("top/sub/deeper/five.Jpg"));
    // A link back up must not loop.
    ASSERT_TRUE(QFile::link(Path("top"), Path("top/sub/loop")));
    CommandLine line;
    ASSERT_TRUE(ParseArguments({Path("top")}, kSuffixes, line));
    QStringList names;
    for (const QString& file : line.fileArguments) {
        EXPECT_TRUE(QFileInfo(file).isAbsolute());
        names.append(QFileInfo(file).fileName());
    }
    // The folder's own files come before those of its sub-folders.
    ASSERT_EQ(names.size(), 4);
    // The order within one folder is left open, so the two names are sorted before comparing.
    // Capitals sort first, which puts TWO.JPEG ahead of one.jpg.
    QStringList firstTwo = names.mid(0, 2);
    std::sort(firstTwo.begin(), firstTwo.end());
    EXPECT_EQ(firstTwo, QStringList({"TWO.JPEG", "one.jpg"}));
    EXPECT_EQ(names.at(2), "four.jpg");
    EXPECT_EQ(names.at(3), "five.Jpg");
}

TEST_F(CommandLineTest, FolderScanSkipsTheTemporariesOfInterruptedSaves) {
    Touch(Path("top/photo.jpg"));
    // Left by an older version killed while saving: an unhidden name that "*.jpg" matches.
    Touch(Path("top/velmora_tmp_image_final_482913.jpg"));
    // A name in a sub-folder with a capital suffix, so the skipping has to work at any depth and
    // regardless of case.
    Touch(Path("top/sub/velmora_tmp_image_final_100000.JPEG"));
    // Today's hidden form.
    Touch(Path("top/.velmora_tmp_image_final_731004.jpg.tmp"));
    CommandLine line;
    ASSERT_TRUE(ParseArguments({Path("top")}, kSuffixes, line));
    EXPECT_EQ(line.fileArguments.join('\n').toStdString(), Path("top/photo.jpg").toStdString());
}

}  // namespace

namespace {

TEST(CommandLine, WindowlessUnlessTheServerIsChosen) {
    struct Case {
        QStringList arguments;
        bool windowless;
    };
    // Choosing the server wins over -no-ui in either order, but only if the parser gets that far.
    // An empty link name, a bad client id or a missing path ends the parse before a later -server:
    // is seen, so the run stays windowless.
    const Case cases[] = {
        {{"-no-ui", "-s:a|b|c"}, true},
        {{"-s:a|b|c"}, false},
        {{"-no-ui", "-server:link"}, false},
        {{"-clientpid:12", "-no-ui"}, false},
        {{"-no-ui", "-server:"}, true},  // refused before a server is chosen
        {{"-no-ui", "-clientpid:x1", "-server:l"}, true},
        {{"-no-ui", "/does/not/exist", "-server:l"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWindowlessRun(c.arguments), c.windowless)
            << c.arguments.join(' ').toStdString();
        CommandLine parsed;
        // The result is ignored on purpose: several cases are refused, and what counts is the mode
        // reached up to that point.
        ParseArguments(c.arguments, {"jpg"}, parsed);
        EXPECT_EQ(c.windowless, HasNoUiArgument(c.arguments) && !parsed.serverMode)
            << "agrees with the parse: " << c.arguments.join(' ').toStdString();
    }
}

}  // namespace
