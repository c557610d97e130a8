// The installation settings: endpoints with https defaults, and the photo-sharing service's
// credentials, empty unless the installation gives them.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "system/InstallationSettings.h"

namespace {

// Runs the installation-settings getters against an ini file in a temporary folder. SetUp points
// EMULSOR_MACHINE_CONFIG at that folder after saving the old value, and TearDown puts the saved
// value back. Write replaces the ini file, and the getters are called with no reload step in
// between, so they have to answer from the file as it stands.
class InstallationSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        saved = qgetenv("EMULSOR_MACHINE_CONFIG");
        qputenv("EMULSOR_MACHINE_CONFIG", folder.path().toUtf8());
    }
    void TearDown() override { qputenv("EMULSOR_MACHINE_CONFIG", saved); }
    void Write(const char* text) {
        // WriteOnly alone truncates, so a second Write leaves nothing of the first; the file is
        // closed on return, before a getter reads it.
        QFile file(folder.filePath("Emulsor 5.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir folder;
    QByteArray saved;
};

TEST_F(InstallationSettingsTest, PhotoSharingWithoutSettingsHasNoCredentialsAndHttpsEndpoints) {
    EXPECT_EQ(PhotoSharingApiKey(), QString());
    EXPECT_EQ(PhotoSharingApiSecret(), QString());
    EXPECT_EQ(PhotoSharingGroupId(), QString());
    for (const QString& endpoint :
         {PhotoSharingRestEndpoint(), PhotoSharingAuthEndpoint(), PhotoSharingUploadEndpoint()}) {
        EXPECT_TRUE(endpoint.startsWith("https://")) << endpoint.toStdString();
    }
    EXPECT_EQ(PhotoSharingUploadHost(), QUrl(PhotoSharingUploadEndpoint()).host());
}

TEST_F(InstallationSettingsTest, PhotoSharingSettingsAreReadFromTheirGroups) {
    // An ApiKey in another group is not the service's key.
    Write(
        "[Other]\nApiKey=nope\n"
        "[PhotoSharing]\n ApiKey = 0123456789abcdef0123456789abcdef \nApiSecret=fedcba9876543210\n"
        "GroupId=12345@N01\n"
        "[Endpoints]\nPhotoSharingRest=http://127.0.0.1:8001\n"
        "PhotoSharingUpload=https://user:pw@up.example.test:8443\n"
        "NewsFeed=https://news.example.test/feed.rss\n");
    EXPECT_EQ(PhotoSharingApiKey(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(PhotoSharingApiSecret(), "fedcba9876543210");
    EXPECT_EQ(PhotoSharingGroupId(), "12345@N01");
    EXPECT_EQ(PhotoSharingRestEndpoint(), "http://127.0.0.1:8001");
    EXPECT_TRUE(PhotoSharingAuthEndpoint().startsWith("https://"));
    EXPECT_EQ(PhotoSharingUploadHost(), "up.example.test:8443");
    EXPECT_EQ(NewsFeedEndpoint(), "https://news.example.test/feed.rss");

    Write(
        "[Endpoints]\nPhotoSharingUpload=https://up.example.test\n"
        "PhotoSharingUploadHost=uploads.example.test\n");
    // The explicit host wins over up.example.test, which the upload endpoint would give.
    EXPECT_EQ(PhotoSharingUploadHost(), "uploads.example.test");
    // The second text has no [PhotoSharing] group, so the key read earlier must not linger.
    EXPECT_EQ(PhotoSharingApiKey(), QString());
}

}  // namespace
