#pragma once
// SplitToning: the control of the split-toning section. Two inks, each a colour, a strength
// and a position on the brightness scale, shown as a ramp toned the way the render tones the
// image (colour-film or black-and-white form by the current filter mode), with one draggable
// cartridge per ink above it. Below the ramp it shows the colour and strength controls of the
// ink whose cartridge was pressed last.
//
// Emissions: a sub-control's change is passed on with its key; a cartridge drag sends the
// position 1 ms after each move (the value at the time the timer fires) and one AddUndoStep on
// release, also without a move; pushed values emit nothing and keep the selected ink.
// GUI thread only.

#include <QByteArray>
#include <QVector>
#include <memory>

#include "controls/ParameterControl.h"
#include "controls/SplitToningBar.h"

class DynamicColorControl;
class IntSliderControl;

class SplitToning : public ParameterControl {
    Q_OBJECT
public:
    SplitToning();

    QVector<int> Keys() const override { return keys; }
    QSize sizeHint() const override { return QSize(200, 60); }
    // Renders the ramp again for the current filter mode and width.
    void RebuildImages();

    SplitToningBar* Bar() const { return bar; }
    Handles* Cartridge(int ink) const { return ink == 1 ? handle1 : handle2; }
    int Position(int ink) const { return ink == 1 ? ink1Position : ink2Position; }
    QWidget* StrengthControl(int ink) const;
    QWidget* ColorControl(int ink) const;

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    void emitInk1Pos();
    void emitInk2Pos();
    void resendValueChanged(int key, QVariant value);
    void SendUndoStep();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PlaceCartridges();
    void SelectInk(int ink);
    void SetInkColor(int ink, const QString& text);
    // The colour or strength of an ink, from a pushed or a sub-control's value.
    void ApplyInkValue(int key, const QVariant& value);

    QVector<int> keys;
    SplitToningBar* bar = nullptr;
    int ink1Position = 50;
    int ink2Position = 50;
    int ink1Strength = 0;
    int ink2Strength = 0;
    QString ink1Color;
    QString ink2Color;
    int rampWidth = 0;
    std::shared_ptr<QByteArray> pixels;
    Handles* handle1 = nullptr;
    Handles* handle2 = nullptr;
    bool dragging1 = false;
    bool dragging2 = false;
    IntSliderControl* strength1 = nullptr;
    IntSliderControl* strength2 = nullptr;
    DynamicColorControl* color1 = nullptr;
    DynamicColorControl* color2 = nullptr;
};
