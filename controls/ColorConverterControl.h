#pragma once
// ColorConverterControl: the black-and-white colour mix (BWcc), six integer sliders -100..100 for
// the reds, yellows, greens, cyans, blues and magentas. The value is the six numbers joined by
// single blanks ("0 40 -10 0 -40 10"); every slider move reports the whole text. A pushed text of
// other than six blank-separated pieces is ignored; a piece that is not a number reads as 0.

#include <array>

#include "controls/ParameterControl.h"

class IntSliderControl;

class ColorConverterControl : public ParameterControl {
    Q_OBJECT

public:
    explicit ColorConverterControl(int key);

    QVector<int> Keys() const override { return {m_key}; }

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    virtual void OnSliderValueChanged(int subKey, const QVariant& value);
    virtual void UpdateSlidersFromValues();
    virtual void SendUndoStep();
    virtual void SendNewValues();

private:
    int m_key;
    std::array<IntSliderControl*, 6> m_sliders{};
    std::array<int, 6> m_values{};
};
