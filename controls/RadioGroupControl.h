#pragma once
// RadioGroupControl: a titled group of radio buttons in a grid of fixed columns and rows, for an
// int parameter whose values are the choices' four-character codes. Choices fill the grid row by
// row; one past the last cell is not added. Checking a button reports its value and one undo step.

#include <QGridLayout>
#include <QMap>
#include <QRadioButton>

#include "controls/ParameterControl.h"

class RadioGroupControl : public ParameterControl {
    Q_OBJECT

public:
    RadioGroupControl(int key, const QString& title, const QString& toolTip, int columns, int rows);

    void AddChoice(int value, const QString& text, const QString& toolTip);

    QVector<int> Keys() const override { return {m_key}; }

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    void selectionChanged(bool checked);

private:
    int m_key;
    QMap<int, QRadioButton*> m_buttons;
    int m_columns;
    int m_rows;
    QGridLayout* m_grid;
};
