/*
 * Presents one text parameter, six integers separated by spaces, as six sliders. A pushed text is
 * split into m_values and handed on to the sliders; a moved slider changes its own entry in
 * m_values, and the whole text is sent again under m_key. The sliders know only their sub keys 0
 * to 5, which are also the positions in the text.
 */
#include "controls/ColorConverterControl.h"

#include <QStringList>
#include <QVBoxLayout>

#include "controls/ControlText.h"
#include "controls/SliderControl.h"

ColorConverterControl::ColorConverterControl(int key) : m_key(key) {
    const QStringList labels{tr("Reds"),  tr("Yellows"), tr("Greens"),
                             tr("Cyans"), tr("Blues"),   tr("Magentas")};
    const QStringList toolTips{tr("Percent of the red channel to mix into the result"),
                               tr("Percent of the yellow channel to mix into the result"),
                               tr("Percent of the green channel to mix into the result"),
                               tr("Percent of the cyan channel to mix into the result"),
                               tr("Percent of the blue channel to mix into the result"),
                               tr("Percent of the magenta channel to mix into the result")};
    const int labelWidth = FontTextWidth(labels);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int subKey = 0; subKey < 6; ++subKey) {
        // All six get the same label width, so their tracks start at the same x.
        auto* slider =
            new IntSliderControl(subKey, labels[subKey], toolTips[subKey], -100, 100, labelWidth);
        connect(slider, &ParameterControl::ValueChanged, this,
                &ColorConverterControl::OnSliderValueChanged);
        connect(slider, &ParameterControl::AddUndoStep, this, &ColorConverterControl::SendUndoStep);
        layout->addWidget(slider);
        m_sliders[subKey] = slider;
    }
}

void ColorConverterControl::SetValueWithKey(int key, const QVariant& value) {
    if (key != m_key) {
        return;
    }
    // Empty pieces are kept, so a doubled or trailing space makes seven pieces and the text is
    // ignored, leaving the old values. A piece that is no number counts as 0: "10 x 0 0 0 5" sets
    // the second value to 0.
    const QStringList pieces = value.toString().split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (pieces.size() != 6) {
        return;
    }
    for (int i = 0; i < 6; ++i) {
        m_values[i] = pieces[i].toInt(nullptr, 10);
    }
    // All six values are stored before the first slider is touched, so a slider that reports its
    // push sends the complete new set and no mixture with the old one.
    UpdateSlidersFromValues();
}

void ColorConverterControl::OnSliderValueChanged(int subKey, const QVariant& value) {
    if (subKey < 0 || subKey >= 6) {
        return;
    }
    m_values[subKey] = value.toInt();
    SendNewValues();
}

void ColorConverterControl::UpdateSlidersFromValues() {
    for (int subKey = 0; subKey < 6; ++subKey) {
        // The slot is looked up by name and argument types at run time, so renaming it would still
        // compile but no longer reach the sliders. The direct connection finishes each call before
        // the next.
        QMetaObject::invokeMethod(m_sliders[subKey], "SetValueWithKey", Qt::DirectConnection,
                                  Q_ARG(int, subKey), Q_ARG(QVariant, QVariant(m_values[subKey])));
    }
}

void ColorConverterControl::SendUndoStep() {
    emit AddUndoStep();
}

void ColorConverterControl::SendNewValues() {
    // Uses exactly the single spaces that SetValueWithKey expects; moving the third slider to 25
    // from all zeros sends "0 0 25 0 0 0".
    const QString text = QStringLiteral("%1 %2 %3 %4 %5 %6")
                             .arg(m_values[0])
                             .arg(m_values[1])
                             .arg(m_values[2])
                             .arg(m_values[3])
                             .arg(m_values[4])
                             .arg(m_values[5]);
    emit ValueChanged(m_key, QVariant(text));
}
