#pragma once
// TextureBrowser: the control of the textures page. It edits the three overlay layers (border,
// light effects, dust and scratches; TBLy, TLLy, TDLy) and the protect amount and location
// (TLpr, TLcp) that shield part of the image from the light and dust overlays.
//
// Each layer has a checkable group with a texture chooser, buttons for a random similar
// texture, the two flips and (border, dust) brightness inversion, and zoom and (light, dust)
// opacity sliders. Layer values go out as the layer's normalised text. A pushed layer text comes
// back out as ValueChanged followed by AddUndoStep; a pushed TLcp or TLop is ignored.
//
// Zoom and opacity remembered for a layer follow only the user's slider moves: a texture chosen
// later takes them, while pushed values only show on the sliders.
//
// Every signal is delivered directly: the window's handling of ValueChanged (copying to the
// other selected images) runs inside the emitting slot, which is why it can read
// randomPickActive during a random pick and ask CurrentTextureSettings for each other image.
// GUI thread only.

#include <QString>
#include <QVariant>
#include <QVector>

#include "controls/ParameterControl.h"
#include "imaging/core/RandomGenerator.h"
#include "model/SingleLayer.h"

class DoubleSliderControl;
class IntSliderControl;
class QGroupBox;
class QPushButton;
struct TextureDef;
class TextureSwitchControl;
class VignetteCenterControl;

class TextureBrowser : public ParameterControl {
    Q_OBJECT
public:
    // The textures folder defaults to the factory one; tests give their own.
    explicit TextureBrowser(QWidget* window, const QString& texturesFolder = QString());

    QVector<int> Keys() const override;

    // For another selected image during a random pick: the layer key and the picked texture's
    // own layer text with flips drawn for that image; key 0 outside a pick that found a texture.
    void CurrentTextureSettings(int& key, QString& text);

    // The shared step behind pushed values, chosen textures and restores.
    void ApplyLayerValue(int key, const QVariant& value, bool keepSliders);

    bool randomPickActive = false;

    // For tests and the window's layout.
    TextureSwitchControl* Chooser(int key) const;
    QGroupBox* Group(int key) const;
    const SingleLayer& Layer(int key) const;
    QWidget* ProtectSlider() const;
    VignetteCenterControl* ProtectPicker() const { return protectPicker; }
    RandomGenerator& Random() { return random; }

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    void onSaveCurrentState(int key);
    void borderVOrientationClicked();
    void borderHOrientationClicked();
    void dsVOrientationClicked();
    void dsHOrientationClicked();
    void leakVOrientationClicked();
    void leakHOrientationClicked();
    void borderInvertClicked();
    void borderClearClicked();
    void dsInvertClicked();
    void dsClearClicked();
    void leakInvertClicked();
    void leakClearClicked();
    void placeCenterSet(int key, QVariant value);
    void onTextureSelected(int key, const QString& text, bool commit);
    void onBorderEnableChecked(bool checked);
    void onDSEnableChecked(bool checked);
    void onLLEnableChecked(bool checked);
    void borderZoomChanged(int key, QVariant value);
    void zoomLLChanged(int key, QVariant value);
    void opacLLChanged(int key, QVariant value);
    void zoomDSChanged(int key, QVariant value);
    void opacDSChanged(int key, QVariant value);
    void protectValueChanged(int key, QVariant value);
    void onUndoStep();
    void borderRandomClicked();
    void llRandomClicked();
    void dsRandomClicked();
    void onRestoreConfig(int key);
    void CheckProtectEnable();

private:
    SingleLayer* Record(int key);
    QString* SavedText(int key);
    void EnableLayerWidgets(int key, bool enabled);
    void Toggle(int key, bool SingleLayer::*flag, const char* counter);
    void Clear(int key);
    void EnableChecked(int key, bool checked, const char* onCounter, const char* offCounter);
    void RandomPick(int key, const char* counter);
    void ZoomChanged(int key, const QVariant& value, double& remembered);
    void OpacityChanged(int key, const QVariant& value, int& remembered);

    QString savedBorderText;
    QString savedLightText;
    QString savedDustText;
    bool previewing = false;
    QWidget* window;
    SingleLayer borderLayer;
    SingleLayer dustLayer;
    SingleLayer lightLayer;
    QGroupBox* borderGroup = nullptr;
    QGroupBox* lightGroup = nullptr;
    QGroupBox* dustGroup = nullptr;
    TextureSwitchControl* borderChooser = nullptr;
    QPushButton* borderRandom = nullptr;
    QPushButton* borderVFlip = nullptr;
    QPushButton* borderHFlip = nullptr;
    QPushButton* borderInvert = nullptr;
    TextureSwitchControl* lightChooser = nullptr;
    QPushButton* lightRandom = nullptr;
    QPushButton* lightVFlip = nullptr;
    QPushButton* lightHFlip = nullptr;
    TextureSwitchControl* dustChooser = nullptr;
    QPushButton* dustRandom = nullptr;
    QPushButton* dustVFlip = nullptr;
    QPushButton* dustHFlip = nullptr;
    QPushButton* dustInvert = nullptr;
    DoubleSliderControl* borderZoom = nullptr;
    DoubleSliderControl* lightZoom = nullptr;
    IntSliderControl* lightOpacity = nullptr;
    DoubleSliderControl* dustZoom = nullptr;
    IntSliderControl* dustOpacity = nullptr;
    IntSliderControl* protect = nullptr;
    VignetteCenterControl* protectPicker = nullptr;
    RandomGenerator random;
    bool randomInProgress = false;
    double rememberedBorderZoom = 1.0;
    double rememberedLightZoom = 1.0;
    double rememberedDustZoom = 1.0;
    int rememberedLightOpacity = 100;
    int rememberedDustOpacity = 100;
    int lastRandomKey = 0;
    // The texture of the random pick in progress; null outside a pick or when it found none.
    TextureDef* randomTexture = nullptr;
};
