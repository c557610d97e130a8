#include "ContentTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "film/EmulsorRenderPipeline.h"

namespace {

class ContentEnvironment : public testing::Environment {
public:
    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("EMULSOR_DATA_DIR", QByteArray(EMULSOR_BINARY_DIR "/share"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_preferences.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_preferences.path());
        static int argc = 1;
        static char name[] = "test_content";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
        InstallEmulsorPipelines();
        EnsureFilterRegistry();  // every test reads settings through the registry
    }
    void TearDown() override { m_app.reset(); }

private:
    QTemporaryDir m_preferences;
    std::unique_ptr<QCoreApplication> m_app;
};

testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new ContentEnvironment);

}  // namespace

QString FactoryRoot() {
    return QStringLiteral(EMULSOR_BINARY_DIR "/share/Velmora/Emulsor 5");
}

QString ContentFolder() {
    return QStringLiteral(EMULSOR_SOURCE_DIR "/content");
}

const FactoryTables& Tables() {
    static const FactoryTables tables = [] {
        FactoryTables loaded;
        QString error;
        EXPECT_TRUE(LoadFactoryTables(ContentFolder(), loaded, error)) << error.toStdString();
        return loaded;
    }();
    return tables;
}
