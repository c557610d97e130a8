#pragma once
// EmulsorDialog: the product's editor window. It fills the parameter pane with the product's
// pages (a column of roll-up pages under the navigator and the Overall Intensity strip), each
// page with its section-preset choosers and controls, and keeps dependent controls in line with
// the values that reach them.
//
// - Every section is a PresetGroupbox whose rows are always shown (its disclosure button is
//   hidden); group boxes hold controls that belong to a section without being its rows.
// - Values reach the controls through the window's CurrentParametersChanged; UpdateControlStates
//   then applies the rule of the key (enable, show, hide). A whole-set push runs the rules in
//   ascending key order, so CGst decides Film Format after CGau, and VGva decides Lump Size
//   after VGda.
// - "Disable Grain" (group "FilterDialog", the filter's subgroup) switches grain off for every
//   setting; the Grain page's title switch shows and sets it.
// - While the texture browser applies a random choice, every other selected image draws its own
//   texture flips; the image on show keeps the browser's choice.
// GUI thread only.

#include <QList>

#include "window/FilterWindow.h"

class CheckboxControl;
class DoubleSliderControl;
class IntSliderControl;
class PresetGroupbox;
class QGroupBox;
class SplitToning;
class TextureBrowser;
class ToneCurveControl;
class VLRollUpControl;

class EmulsorDialog : public FilterWindow {
    Q_OBJECT

public:
    explicit EmulsorDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~EmulsorDialog() override;

    PresetGroupbox* colorConversionSection = nullptr;
    PresetGroupbox* saturationSection = nullptr;
    SplitToning* splitToning = nullptr;
    ToneCurveControl* grayToneCurve = nullptr;
    ToneCurveControl* colorToneCurve = nullptr;
    CheckboxControl* sharpenBrightnessOnlyBox = nullptr;
    IntSliderControl* colorVariationSlider = nullptr;
    DoubleSliderControl* relativeSizeSlider = nullptr;
    DoubleSliderControl* pixelSizeSlider = nullptr;
    PresetGroupbox* grainSection = nullptr;
    QGroupBox* grainAmountGroup = nullptr;
    QGroupBox* grainTypeGroup = nullptr;
    QGroupBox* grainSizeGroup = nullptr;
    VLRollUpControl* grainPage = nullptr;
    TextureBrowser* textureBrowser = nullptr;
    QList<PresetGroupbox*> sections;

    // The window's hooks.
    void scanForImportedPartialPresets() override;
    void CopyParametersToFile(const ParameterSet& source, ParameterSet& target,
                              int imageIndex) override;
    int LayoutType() override { return 2; }
    void BuildParameterTabs() override;
    void PushValueToControls(int key, const QVariant& value) override;
    int ParameterPaneMinimumWidth() override { return 290; }
    // By the screen's horizontal resolution, not by the font as the generic window does.
    int ParameterPaneWidth() override;
    bool ShowFlickrButton() override { return false; }

    void UpdateWindowTitle() override { FilterWindow::UpdateWindowTitle(); }

    // The rule of the key, then the keyboard focus to the window when nothing has it.
    void UpdateControlStates(int key, const QVariant& value);
    // Shows the black-and-white controls for m7bw, the colour ones for any other mode.
    void ShowControlsForFilmType(int mode);
    // True when grain is enabled ("Disable Grain" false or absent).
    bool ReadDisableGrainSetting();
    void BuildGrainHeader(VLRollUpControl* page);
    void UpdateGrainHeader();

    // The default setting names (the filter's parameter definitions use the same).
    static QString CurrentSettingBaseName();
    static QString NeutralSettingName();

    // Page building.
    ParameterControl* AddControlToSection(ParameterControl* control, PresetGroupbox* section,
                                          bool alwaysVisible, bool applyControlWidth,
                                          bool uniqueKeys);
    ParameterControl* AddControlToSectionLayout(ParameterControl* control, QGroupBox* group,
                                                PresetGroupbox* section);
    void ConnectParameterSignals(PresetGroupbox* section, QWidget* page);
    VLRollUpControl* BuildGrainPage();
    void PlaceNavigatorSection();

public slots:
    void ClickedDisableGrain(int disabled);
    void ClickedDisableGrainBool(bool on) { ClickedDisableGrain(on ? 0 : 1); }

private:
    // A section of the page table: its chooser, frame and wiring, placed on the page.
    PresetGroupbox* MakeSection(int referenceKey, const QString& title, const QString& help,
                                const QString& category, QWidget* page);
    void BuildColorPage();
    void BuildToneCurvePage();
    void BuildStripsPage();
    void BuildFocusPage();
    void BuildGrainControls(VLRollUpControl* page);
    void BuildIrPage();
    void BuildVignettePage();
    void BuildTexturesPage();
    void PlaceOverallIntensity();
    // Enables the control registered for the key, when there is one.
    void EnableControl(int key, bool enabled);
    void ShowControl(int key, bool shown);
};

// The factory the program installs: every kind makes the product's window.
EditorWindowFactory EmulsorDialogFactory();
