#pragma once
// SliderControl: label, slider and edit box editing one int or double parameter.
//
// Values map to slider positions linearly, or in two segments bent round a pivot (the first
// pivotFraction of the travel covers min..pivotValue). Double sliders travel 0..1000; integer
// sliders travel their rounded bounds. Not-a-number values and quotients count as 0, so a
// degenerate segment puts the handle at its start and reads as its start value.
//
// Emits ValueChanged for every position while dragging and for every committed edit; an undo step
// on a release that moved more than a fiftieth of the travel since the last one, on every committed
// edit and on a double click that restores the default (the key's registered default, or the
// value given with SetDefaultValue for a key-0 slider). The wheel goes on to the page.

#include <QLabel>
#include <QVBoxLayout>

#include "controls/AlignedRow.h"
#include "controls/CustomSlider.h"
#include "controls/ParameterControl.h"
#include "controls/SliderEditBox.h"

struct SliderSpec {
    QString label;
    QString toolTip;
    double min = 0.0;
    double max = 0.0;
    double pivotFraction = 0.0;  // 0: linear
    double pivotValue = 0.0;
    double step = 1.0;
    bool isInt = true;
    int labelWidth = 0;  // 0: the label stands above the slider row
};

class SliderControl : public ParameterControl, public AlignedRow {
    Q_OBJECT

public:
    SliderControl(int key, const SliderSpec& spec);
    ~SliderControl() override;

    QVector<int> Keys() const override { return {m_key}; }

    // Shows a value without the key test and without emitting.
    void SetDisplayValue(double value);
    // What a double click restores when the key has no registered default.
    void SetDefaultValue(double value) { m_fallbackDefault = value; }
    void SetResetValue(double value) { SetDefaultValue(value); }

    // The slider position a value maps to, and the value a position gives.
    int PositionOfValue(double value);
    double ValueOfPosition(int position);
    // What the slider was built with (label, help text, range, step, label width).
    const SliderSpec& Spec() const { return m_spec; }

    // The label column (0 when the label stands above) and the edit box (AlignedRow).
    int LabelColumnWidth() const override;
    void SetLabelColumnWidth(int width) override;
    int ValueColumnWidth() const override;
    void SetValueColumnWidth(int width) override;

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    virtual void partialChange(const QString& text);
    virtual void OnSliderValueChanged(int position);
    virtual void EmitUndoStep();
    virtual void setToDefault();
    virtual void EmitValue(double value);
    void SliderMouseUp();
    void onSpinBoxChanged(int value);
    void onSpinBoxChanged(double value);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ShowInEditBox(double value);
    void MoveSlider(double value);

    int m_key;
    CustomSlider* m_slider;
    QVBoxLayout* m_layout;
    QLabel* m_label;
    SliderEditBox* m_editBox;
    double m_pivotFraction = 0.0;
    double m_pivotValue = 0.0;
    double m_sliderMin = 0.0;
    double m_sliderMax = 0.0;
    double m_min = 0.0;
    double m_max = 0.0;
    bool m_isInt = true;
    double m_fallbackDefault = 0.0;
    int m_lastUndoPosition = 0;
    SliderSpec m_spec;
};

class IntSliderControl : public SliderControl {
    Q_OBJECT

public:
    // The key's range from the parameter table (ParameterRegistry::RangeOf).
    IntSliderControl(int key, const QString& label, const QString& toolTip, int labelWidth);
    IntSliderControl(int key, const QString& label, const QString& toolTip, int minimum,
                     int maximum, int labelWidth);
};

class DoubleSliderControl : public SliderControl {
    Q_OBJECT

public:
    // The key's range from the parameter table (ParameterRegistry::RangeOf).
    DoubleSliderControl(int key, const QString& label, const QString& toolTip, double step,
                        int labelWidth);
    DoubleSliderControl(int key, const QString& label, const QString& toolTip, double minimum,
                        double maximum, double step, int labelWidth);
    DoubleSliderControl(int key, const QString& label, const QString& toolTip, double minimum,
                        double maximum, double pivotFraction, double pivotValue, double step,
                        int labelWidth);
};
