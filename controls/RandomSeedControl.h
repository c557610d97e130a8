#pragma once
// RandomSeedControl: the seed of the filter's random elements, in the key's range (1..9999). The
// button draws a new seed (1..9998) from the control's own generator and reports it with one undo
// step; a seed typed into the box is taken when the box loses the focus, and reported only when it
// differs from the current setting's. Empty or out-of-range text shows the last seed again.

#include <QLineEdit>
#include <QPushButton>

#include "controls/ParameterControl.h"

class RandomSeedControl : public ParameterControl {
    Q_OBJECT

public:
    explicit RandomSeedControl(int key);

    QVector<int> Keys() const override { return {m_key}; }

    // The generator's state (tests set it to walk a known sequence).
    void SetGeneratorState(std::int32_t state) { m_generator = state; }

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    virtual void OnValueChanged();
    void OnButtonPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_key;
    // The key's range from the parameter table.
    int m_minSeed = 0;
    int m_maxSeed = 0;
    int m_currentSeed = 1;
    QPushButton* m_button;
    QLineEdit* m_seedEdit;
    std::int32_t m_generator = 0;
};
