/*
 * Offers the values of an int parameter as radio buttons, with m_buttons mapping each value to its
 * button. AddChoice fills the map, SetValueWithKey looks a button up by value, and
 * selectionChanged searches the other way for the checked one.
 */
#include "controls/RadioGroupControl.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

RadioGroupControl::RadioGroupControl(int key, const QString& title, const QString& toolTip,
                                     int columns, int rows)
    : m_key(key), m_columns(columns), m_rows(rows) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(title, this);
    group->setToolTip(toolTip);
    layout->addWidget(group);
    m_grid = new QGridLayout(group);
    // Room under the title grows with the font.
    const int fontHeight = QFontMetrics(font()).height();
    // A font height of 16 gives 3 + 6 = 9 pixels; heights up to 12 give 3.
    const int top = 3 + std::max(0, static_cast<int>((fontHeight - 12) * 1.5));
    m_grid->setContentsMargins(8, top, 8, 8);
}

void RadioGroupControl::AddChoice(int value, const QString& text, const QString& toolTip) {
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            QLayoutItem* item = m_grid->itemAtPosition(row, column);
            if (item != nullptr && item->widget() != nullptr) {
                continue;
            }
            auto* button = new QRadioButton(text);
            button->setMinimumHeight(15);
            if (!toolTip.isEmpty()) {
                button->setToolTip(toolTip);
            }
            // Values must differ, since the map keeps one button per value.
            m_buttons.insert(value, button);
            // The grid makes the group box the button's parent; radio buttons with the same parent
            // exclude each other.
            m_grid->addWidget(button, row, column, Qt::AlignLeft | Qt::AlignVCenter);
            connect(button, &QRadioButton::toggled, this, &RadioGroupControl::selectionChanged);
            return;
        }
    }
}

void RadioGroupControl::SetValueWithKey(int key, const QVariant& value) {
    if (key != m_key) {
        return;
    }
    QRadioButton* button = m_buttons.value(value.toInt(), nullptr);
    // An unknown value leaves the selection as it is.
    if (button == nullptr) {
        return;
    }
    // The button that unchecks itself reports toggled(false), which selectionChanged ignores.
    const QSignalBlocker blocker(button);
    button->setChecked(true);
}

// One click toggles two buttons, and only the newly checked one is handled. Qt has unchecked the
// old one by then, so the search finds a single button.
void RadioGroupControl::selectionChanged(bool checked) {
    if (!checked) {
        return;
    }
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        if (it.value()->isChecked()) {
            emit ValueChanged(m_key, QVariant(it.key()));
            emit AddUndoStep();
            return;
        }
    }
}
