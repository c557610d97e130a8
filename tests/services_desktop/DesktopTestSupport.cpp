/*
 * Root() and App() build their objects on first use and keep them for the rest of the process;
 * App() asks for Root() first, so the folders are set before Qt reads them, and SaveScreenshot
 * needs App() to have run.
 */
#include "DesktopTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include "resources/EmulsorResources.h"

QTemporaryDir& Root() {
    static QTemporaryDir* root = new QTemporaryDir();
    return *root;
}

QApplication& App() {
    static QApplication* app = [] {
        qputenv("XDG_CONFIG_HOME", (Root().path() + "/home").toUtf8());
        qputenv("XDG_DATA_HOME", (Root().path() + "/home").toUtf8());
        qputenv("EMULSOR_DATA_DIR", (Root().path() + "/share").toUtf8());
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and not locals of this lambda.
        static int argc = 1;
        static char name[] = "test_services_desktop";
        static char* argv[] = {name, nullptr};
        auto* application = new QApplication(argc, argv);
        InitEmulsorResources();
        QFile style(":styles/gray.txt");
        if (style.open(QIODevice::ReadOnly)) {
            application->setStyleSheet(QString::fromUtf8(style.readAll()));
        }
        QDir::setSearchPaths("AppData", {Root().path() + "/appdata"});
        return application;
    }();
    return *app;
}

void SaveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = EMULSOR_BINARY_DIR "/tests/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(widget->grab().save(folder + "/" + name)) << name.toStdString();
}
