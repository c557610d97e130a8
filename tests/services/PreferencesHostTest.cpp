// The window's Preferences command and first-start import, run for a small host widget that
// plays the editor window.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "services/PreferencesDialog.h"
#include "services/PreferencesHost.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"

namespace {

class HostWindow : public QWidget, public PreferencesHost {
public:
    HostWindow() { selector.addItems({"Grid", "Black", "Gray", "White", "Custom"}); }
    QWidget* HostWidget() override { return this; }
    void scanForImportedSettings() override { ++catalogueScans; }
    void scanForImportedPartialPresets() override { ++sectionScans; }
    QComboBox* BackgroundSelector() override { return &selector; }
    void PreferencesClosed() override { ++closed; }

    QComboBox selector;
    int catalogueScans = 0;
    int sectionScans = 0;
    int closed = 0;
};

void WriteLegacyPreset() {
    const QString folder = ServicesRoot() + "/home/Velmora/Emulsor 4/Emulsor";
    QDir().mkpath(folder);
    QFile file(folder + "/old.f1s");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<setting set=\"Emulsor 4\" "
        "filter=\"Emulsor\" vlxml_version=\"1\"><languages><lang locale=\"en_US\" "
        "name=\"Old\" category=\"Classic\" desc=\"\"/></languages><parameters>"
        "</parameters></setting>\n");
}

class PreferencesHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServicesState();
        QDir(ServicesRoot() + "/home/Velmora").removeRecursively();
        context = CreateGeneralFilter(&host, 0);
        UsageCounters().clear();
    }
    void TearDown() override { DestroyGeneralFilter(context); }

    FakeHostAdapter host;
    IGeneralFilter* context = nullptr;
};

TEST_F(PreferencesHostTest, TheCommandRunsTheDialogAndRefreshesTheWindowEitherWay) {
    HostWindow window;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget())) {
            dialog->findChild<QComboBox*>()->setCurrentIndex(3);
            dialog->reject();
        }
    });
    cancel.start(20);
    ShowPreferences(window);
    cancel.stop();
    EXPECT_EQ(window.closed, 1);
    EXPECT_EQ(window.selector.currentIndex(), 0);  // nothing stored on Cancel
    EXPECT_FALSE(window.selector.itemIcon(4).isNull());
    EXPECT_EQ(UsageCounters().value("PreferencesInvoked"), 1);

    QTimer ok;
    QObject::connect(&ok, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget())) {
            dialog->findChild<QComboBox*>()->setCurrentIndex(3);
            dialog->OnOk();
        }
    });
    ok.start(20);
    ShowPreferences(window);
    EXPECT_EQ(window.closed, 2);
    EXPECT_EQ(window.selector.currentIndex(), 3);
    EXPECT_EQ(UsageCounters().value("PreferencesInvoked"), 2);
}

TEST_F(PreferencesHostTest, TheFirstStartImportsOnceAndRescans) {
    WriteLegacyPreset();
    HostWindow window;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [] {
        if (QWidget* result = QApplication::activeModalWidget()) {
            if (auto* ok = result->findChild<QPushButton*>("OKButton")) {
                ok->click();
            }
        }
    });
    close.start(20);
    EXPECT_TRUE(RunAutomaticImport(window));
    EXPECT_EQ(window.catalogueScans, 1);
    EXPECT_EQ(window.sectionScans, 1);
    EXPECT_FALSE(RunAutomaticImport(window));
    EXPECT_EQ(window.catalogueScans, 1);
}

}  // namespace
