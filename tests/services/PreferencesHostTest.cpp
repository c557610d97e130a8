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

#include "FilterContextFixture.h"
#include "services/PreferencesDialog.h"
#include "services/PreferencesHost.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"

namespace {

// The counters record how often each callback ran, and the selector is a plain member whose
// address is handed out, so it lives as long as the window. Its fifth item, "Custom", is the one
// that the dialog's own list of four lacks.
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

// The folder lies below the data home that ServicesApp sets, so the import finds the preset
// without touching the user's files. ASSERT_TRUE leaves only this helper when it fails; the
// calling test goes on.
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

using PreferencesHostTest = FilterContextTest<>;

// Runs the Preferences command; `answer` closes the dialog once it is up.
void ShowPreferencesAnswering(HostWindow& window,
                              const std::function<void(PreferencesDialog&)>& answer) {
    // ShowPreferences returns only after the dialog has closed, so the answer has to come from a
    // timer started beforehand. It looks every 20 ms until the active modal widget is a
    // PreferencesDialog and passes over other widgets. The timer ends with this function and
    // cannot answer a later dialog.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget())) {
            answer(*dialog);
        }
    });
    poll.start(20);
    ShowPreferences(window);
}

// Both rounds pick index 3. After Cancel the selector stays at 0, after OK it moves to 3, while
// the closed callback and the usage counter go up by one each time.
TEST_F(PreferencesHostTest, TheCommandRunsTheDialogAndRefreshesTheWindowEitherWay) {
    HostWindow window;
    ShowPreferencesAnswering(window, [](PreferencesDialog& dialog) {
        dialog.findChild<QComboBox*>()->setCurrentIndex(3);
        dialog.reject();
    });
    EXPECT_EQ(window.closed, 1);
    EXPECT_EQ(window.selector.currentIndex(), 0);  // nothing stored on Cancel
    // The fifth item has a picture even after Cancel, so the command fills the window's selector
    // whatever the answer was.
    EXPECT_FALSE(window.selector.itemIcon(4).isNull());
    EXPECT_EQ(UsageCounters().value("PreferencesInvoked"), 1);

    ShowPreferencesAnswering(window, [](PreferencesDialog& dialog) {
        dialog.findChild<QComboBox*>()->setCurrentIndex(3);
        dialog.OnOk();
    });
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
            // The button is found by its object name, so a modal widget without an "OKButton" is
            // left open.
            if (auto* ok = result->findChild<QPushButton*>("OKButton")) {
                ok->click();
            }
        }
    });
    close.start(20);
    EXPECT_TRUE(RunAutomaticImport(window));
    EXPECT_EQ(window.catalogueScans, 1);
    EXPECT_EQ(window.sectionScans, 1);
    // The timer is still running here: if a second import did open its result window, the window
    // would be closed and the test would fail on the counts instead of hanging.
    EXPECT_FALSE(RunAutomaticImport(window));
    EXPECT_EQ(window.catalogueScans, 1);
}

}  // namespace
