#pragma once
// CheckboxControl: one check box for a bool parameter. A click reports the value, then one undo
// step. A pushed value that changes the state reports it (no undo step); one equal to the state
// shown emits nothing.

#include <QCheckBox>

#include "controls/ParameterControl.h"

class CheckboxControl : public ParameterControl {
    Q_OBJECT

public:
    CheckboxControl(int key, const QString& text, const QString& toolTip);

    QVector<int> Keys() const override { return {m_key}; }

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    virtual void OnCheckboxStateChanged(int state);
    virtual void OnClicked(bool checked);

private:
    int m_key;
    QCheckBox* m_checkBox;
};
