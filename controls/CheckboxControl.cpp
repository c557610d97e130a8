/*
 * Wraps a QCheckBox as the control of one parameter key. Pushed values and clicks both reach
 * ValueChanged through stateChanged, while the undo step hangs on clicked, which setChecked does
 * not emit.
 */
#include "controls/CheckboxControl.h"

#include <QVBoxLayout>

CheckboxControl::CheckboxControl(int key, const QString& text, const QString& toolTip)
    : m_key(key), m_checkBox(new QCheckBox(text, this)) {
    setToolTip(toolTip);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_checkBox);
    connect(m_checkBox, &QCheckBox::stateChanged, this, &CheckboxControl::OnCheckboxStateChanged);
    connect(m_checkBox, &QCheckBox::clicked, this, &CheckboxControl::OnClicked);
}

void CheckboxControl::SetValueWithKey(int key, const QVariant& value) {
    if (key != m_key) {
        return;
    }
    // Signals stay on: a push that changes the state is reported (the window relies on it).
    m_checkBox->setChecked(value.toBool());
}

void CheckboxControl::OnCheckboxStateChanged(int state) {
    // Anything but Unchecked counts as true, a partially checked state included.
    emit ValueChanged(m_key, QVariant(state != Qt::Unchecked));
}

void CheckboxControl::OnClicked(bool /*checked*/) {
    emit AddUndoStep();
}
