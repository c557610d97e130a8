// The README's sample run: the program renders the sample photograph in place with a main film
// preset of the staged catalogue, keeping its colour profile and metadata.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ContentTestSupport.h"

namespace {

QJsonObject ExifTags(const QString& path) {
    QProcess tool;
    tool.start(QStringLiteral("exiftool"),
               {QStringLiteral("-j"), QStringLiteral("-G1"),
                QStringLiteral("-ICC_Profile:ProfileDescription"), QStringLiteral("-XMP-dc:Source"),
                QStringLiteral("-IFD0:Copyright"), QStringLiteral("-XMP-dc:Rights"),
                QStringLiteral("-ImageSize"), path});
    // EXPECT, not ASSERT: the fatal form returns from the function without a value, which a
    // function returning QJsonObject cannot do.
    EXPECT_TRUE(tool.waitForFinished(30000));
    return QJsonDocument::fromJson(tool.readAllStandardOutput()).array().at(0).toObject();
}

TEST(SampleRun, TheProgramRendersTheSamplePhotographWithAFactoryPreset) {
    // Must come before the first ExifTags call, which cannot work without the tool.
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty()) {
        GTEST_SKIP() << "exiftool is not installed";
    }
    const QString sample = ContentFolder() + QStringLiteral("/sample/dune_grass.jpg");
    const QJsonObject original = ExifTags(sample);
    // Pins two tags of the untouched sample, so the later comparisons of profile and source work
    // on values known to be there.
    EXPECT_EQ(original.value("ICC_Profile:ProfileDescription").toString(),
              QStringLiteral("sRGB IEC61966-2.1"));
    EXPECT_TRUE(original.value("XMP-dc:Source").toString().contains(QLatin1String("Debian")));

    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("dune_grass.jpg"));
    ASSERT_TRUE(QFile::copy(sample, photo));
    // QFile::copy carries the source's permissions over, and a read-only sample would give a copy
    // that the program could not overwrite in place.
    QFile::setPermissions(photo, QFile::ReadOwner | QFile::WriteOwner);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variables are added to the inherited environment. Configuration and data folders lie
    // inside the temporary directory, so the user's own settings neither affect the run nor
    // change.
    environment.insert(QStringLiteral("EMULSOR_DATA_DIR"),
                       QStringLiteral(EMULSOR_BINARY_DIR "/share"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    program.setProcessEnvironment(environment);
    program.start(
        QStringLiteral(EMULSOR_BINARY_DIR "/main/emulsor"),
        {QStringLiteral("-no-ui"), QStringLiteral("-s:factory|Color Slide|Prism 100"), photo});
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    // The same path as before the run, since the output replaces the input.
    const QJsonObject rendered = ExifTags(photo);
    EXPECT_EQ(rendered.value("Composite:ImageSize"), original.value("Composite:ImageSize"));
    EXPECT_EQ(rendered.value("ICC_Profile:ProfileDescription"),
              original.value("ICC_Profile:ProfileDescription"));
    EXPECT_EQ(rendered.value("IFD0:Copyright"), original.value("IFD0:Copyright"));
    EXPECT_EQ(rendered.value("XMP-dc:Rights"), original.value("XMP-dc:Rights"));
    EXPECT_EQ(rendered.value("XMP-dc:Source"), original.value("XMP-dc:Source"));

    // A preset that is not in the catalogue renders nothing and says so.
    QProcess missing;
    missing.setProcessEnvironment(environment);
    // Only the last part of the preset name differs from the first command, so the failing exit
    // code comes from the name.
    missing.start(
        QStringLiteral(EMULSOR_BINARY_DIR "/main/emulsor"),
        {QStringLiteral("-no-ui"), QStringLiteral("-s:factory|Color Slide|No Such Film"), photo});
    ASSERT_TRUE(missing.waitForFinished(120000));
    EXPECT_NE(missing.exitCode(), 0);
}

}  // namespace
