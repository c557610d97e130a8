/*
 * Shows an int parameter as a combo box whose items keep their values as item data. A choice by
 * the user passes through two Qt signals in order: currentIndexChanged reports a changed value,
 * then activated adds the undo step.
 */
#include "controls/ListBoxControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

ListBoxControl::ListBoxControl(int key, const QString& label, const QString& toolTip)
    : m_key(key), m_comboBox(new QComboBox(this)) {
    m_comboBox->setToolTip(toolTip);
    auto* text = new QLabel(label, this);
    text->setToolTip(toolTip);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text, 1);
    layout->addWidget(m_comboBox, 3);
    connect(m_comboBox, &QComboBox::currentIndexChanged, this, &ListBoxControl::OnSelectionChanged);
    connect(m_comboBox, &QComboBox::activated, this, &ListBoxControl::OnActivated);
}

// Qt makes the first item of an empty box current, so adding it already emits ValueChanged to
// whoever is connected.
void ListBoxControl::AddItem(int value, const QString& text) {
    m_comboBox->addItem(text, QVariant(value));
}

void ListBoxControl::SetValueWithKey(int key, const QVariant& value) {
    if (key != m_key) {
        return;
    }
    const QSignalBlocker blocker(m_comboBox);
    // Item data are ints: compare as ints, not as variants of possibly other types.
    bool isInt = false;
    const int code = value.toInt(&isInt);
    if (isInt) {
        for (int i = 0; i < m_comboBox->count(); ++i) {
            if (m_comboBox->itemData(i).toInt() == code) {
                m_comboBox->setCurrentIndex(i);
                return;
            }
        }
    }
    // With three items and no match, 2 selects index 1, 0 or less clears the selection, and 3 or
    // more selects the first item.
    if (code < m_comboBox->count()) {
        // A value no item carries, below the item count, names an item by its one-based place.
        m_comboBox->setCurrentIndex(code - 1 >= 0 ? code - 1 : -1);
    } else if (m_comboBox->count() > 0) {
        m_comboBox->setCurrentIndex(0);
    }
}

void ListBoxControl::OnSelectionChanged(int index) {
    // A cleared selection falls back to the first item; the blocker keeps this slot from being
    // entered again.
    if (index == -1) {
        const QSignalBlocker blocker(m_comboBox);
        m_comboBox->setCurrentIndex(0);
        index = 0;
    }
    emit ValueChanged(m_key, QVariant(m_comboBox->itemData(index).toInt()));
}

void ListBoxControl::OnActivated(int /*index*/) {
    emit AddUndoStep();
}
