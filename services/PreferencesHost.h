#pragma once
// What the preferences command and the automatic import at start-up need of the editor window:
// a parent for the dialogs, the two rescans after settings were imported, the window's own
// background selector and a notice once the dialog has closed. The window implements it; the
// bodies of its Preferences command and of its first-start import are the functions below.
// GUI thread only.

class QComboBox;
class QWidget;

class PreferencesHost {
public:
    virtual ~PreferencesHost() = default;

    // The parent of the dialog and of the import's result window.
    virtual QWidget* HostWidget() = 0;
    // The preset catalogue's rescan and the section-preset choosers' rescan.
    virtual void scanForImportedSettings() = 0;
    virtual void scanForImportedPartialPresets() = 0;
    // The window's background selector (null when it has none).
    virtual QComboBox* BackgroundSelector() = 0;
    // The dialog has closed (OK or Cancel): the window reads "TooltipsEnabled" again and redraws
    // its preview.
    virtual void PreferencesClosed() = 0;
};

// The Preferences command: counts "PreferencesInvoked", runs the dialog modally with the rescans
// connected, then, whichever way it closed, refreshes the selector's icons and index from the
// stored style and tells the window.
void ShowPreferences(PreferencesHost& window);

// The first start's import: when "User Settings Imported" is false, runs the import on a dialog
// that is never shown, with the rescans connected. True when it ran.
bool RunAutomaticImport(PreferencesHost& window);
