/*
 * Runs the preferences dialog for an editor window, shown modally on command or kept hidden for
 * the first import, and passes word of imported files on to the window's rescans.
 */
#include "services/PreferencesHost.h"

#include <QComboBox>
#include <QSignalBlocker>

#include "services/PreferencesDialog.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"

namespace {

void ConnectRescans(PreferencesDialog& dialog, PreferencesHost& window) {
    // The dialog is the connection's context, so the captured window reference is dropped with it.
    // Connect before exec() or doUpdate(), which emit the signal while running.
    QObject::connect(&dialog, &PreferencesDialog::newUserSettingsAdded, &dialog, [&window] {
        window.scanForImportedSettings();
        window.scanForImportedPartialPresets();
    });
}

}  // namespace

void ShowPreferences(PreferencesHost& window) {
    ++UsageCounters()[QStringLiteral("PreferencesInvoked")];
    PreferencesDialog dialog(window.HostWidget());
    ConnectRescans(dialog, window);
    dialog.exec();
    if (QComboBox* selector = window.BackgroundSelector()) {
        dialog.FillBackgroundStyleImages(selector);
        // Keeps the index change from reaching the selector's listeners as a user's choice.
        const QSignalBlocker blocker(selector);
        selector->setCurrentIndex(Preferences().PreviewMatte());
    }
    window.PreferencesClosed();
}

bool RunAutomaticImport(PreferencesHost& window) {
    if (Preferences().UserSettingsImported()) {
        return false;
    }
    PreferencesDialog dialog(window.HostWidget());
    ConnectRescans(dialog, window);
    dialog.doUpdate();
    return true;
}
