#pragma once
// ListBoxControl: a labelled drop-down list for an int parameter; each item carries its value.
// Choosing an item reports its value; every choice from the list (also of the current item)
// adds one undo step. A pushed value selects its item, or the item before the index it names, or
// the first item, and emits nothing.

#include <QComboBox>

#include "controls/ParameterControl.h"

class ListBoxControl : public ParameterControl {
    Q_OBJECT

public:
    ListBoxControl(int key, const QString& label, const QString& toolTip);

    void AddItem(int value, const QString& text);

    QVector<int> Keys() const override { return {m_key}; }

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    virtual void OnSelectionChanged(int index);
    virtual void OnActivated(int index);

private:
    int m_key;
    QComboBox* m_comboBox;
};
