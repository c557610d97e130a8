#pragma once
// PreferencesDialog: the modal dialog of the user's shared preferences, and the import of the
// previous major version's user settings that its Import button (and the editor window's first
// start) runs.
//
// The dialog reads every value when it is built and writes them all on OK, changed or not;
// Cancel writes nothing. "AnalyticsEnabled" is the one exception: it is written only when it was
// stored before or the box is ticked, so an unanswered consent stays unanswered, and writing it
// as false discards the pending usage reports at once.
//
// The image source (through the filter context, when one exists) decides whether the new-layer
// box is enabled and whether the JPEG row is shown (standalone only).
//
// GUI thread only; every operation opens its own preferences object.

#include <QDialog>
#include <QString>
#include <QVariant>

class QBrush;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QSettings;
class QSlider;
class QVBoxLayout;
class ColorControl;
class SliderEditBox;

class PreferencesDialog : public QDialog {
    Q_OBJECT

public:
    // The colour holders' keys (setBackgroundColor, SetValueWithKey).
    static constexpr int kCheckerboardColor1Key = 1;
    static constexpr int kCheckerboardColor2Key = 2;
    static constexpr int kCustomMatteColorKey = 3;
    static constexpr int kStyleIconSize = 24;

    explicit PreferencesDialog(QWidget* parent = nullptr);
    ~PreferencesDialog() override;

    // Sets the brush from "FilterDialog"/"Preview Matte" (see preview/ColorSwatch.h).
    static void MakeColorSwatch(QBrush& brush);

    // Hooks for a derived dialog, called with the group "FilterDialog" open: writing on OK and
    // reading at construction. Empty here.
    virtual void SaveExtraSettings(QSettings& settings);
    virtual void LoadExtraSettings(QSettings& settings);

signals:
    // At least one setting file was written by an import.
    void newUserSettingsAdded();
    // A colour text for the holder of that key.
    void setBackgroundColor(int key, QVariant color);

public slots:
    // Imports the previous version's main and section presets, shows the result window when
    // there is anything to say (over this dialog, or over its parent while it is hidden), sets
    // "User Settings Imported" unless a preset was dropped, and emits newUserSettingsAdded when
    // a file was written.
    void doUpdate();
    // Writes every preference, then accepts.
    void OnOk();
    // Gives the list (the dialog's own when null) the 24 x 24 swatch icons of the five styles,
    // drawn from the colours the holders show.
    void FillBackgroundStyleImages(QComboBox* list);
    void FillBackgroundStyleImages();
    // The icons, then the checks: no current style becomes Grid (signals blocked), and the
    // checkerboard group is enabled only for Grid.
    void UpdateUI();
    // The checkerboard's colours and size go back to the factory values (stored only on OK).
    void ResetCheckerboardToDefaults();

private:
    void BuildLayout();
    void LoadValues();

    // In the order the dialog keeps them.
    QCheckBox* m_progressivePreview = nullptr;
    QCheckBox* m_outputInNewLayer = nullptr;
    QCheckBox* m_checkForMessages = nullptr;
    QCheckBox* m_participate = nullptr;
    QCheckBox* m_hoverHelp = nullptr;
    QCheckBox* m_unsavedWarning = nullptr;
    QSlider* m_speedSlider = nullptr;
    QSlider* m_jpegSlider = nullptr;
    SliderEditBox* m_gridSize = nullptr;
    ColorControl* m_color1 = nullptr;
    ColorControl* m_color2 = nullptr;
    ColorControl* m_customColor = nullptr;  // never placed in the layout; owned here
    QComboBox* m_styleList = nullptr;
    QLabel* m_importLabel = nullptr;
    QGroupBox* m_checkerboardGroup = nullptr;
    QGroupBox* m_transparencyGroup = nullptr;
    QVBoxLayout* m_groupsLayout = nullptr;
};

// The import's two workers: the main presets of one name's folder and the section presets of
// one category. Each appends its folder's block to `result` and answers whether it wrote a file;
// `dropped` (when given) is set when a preset could not be read from disk or written, so that the
// run does not count as done. Existing targets are never overwritten.
bool ImportPreviousUserSettings(QWidget* parent, const QString& name, QString& result,
                                bool* dropped = nullptr);
bool ImportSettingsFromFolder(QWidget* parent, const QString& category, QString& result,
                              bool* dropped = nullptr);
