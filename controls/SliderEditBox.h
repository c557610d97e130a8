#pragma once
// SliderEditBox: the number box beside a slider, and on its own in the preferences. It validates
// while typing, steps with the arrow and page keys, and commits on focus loss: an empty or
// unreadable text restores the remembered value (and reports it again), a readable one is clamped
// into range and reported when it differs from the remembered value. Keys the window uses as
// shortcuts (Space, backslash, Z, Ctrl+Y) go to the window instead of being typed.
//
// DoubleMaxValidator: a double validator that refuses a value above its top while typing (values
// below the bottom stay intermediate, to be clamped on commit).

#include <QDoubleValidator>
#include <QLineEdit>

class DoubleMaxValidator : public QDoubleValidator {
    Q_OBJECT

public:
    using QDoubleValidator::QDoubleValidator;

    State validate(QString& text, int& position) const override;
};

class SliderEditBox : public QLineEdit {
    Q_OBJECT

public:
    explicit SliderEditBox(QWidget* parent = nullptr);

    // Integer mode over min..max; the box is at least as wide as ten times max.
    void SetIntRange(int min, int max);
    void SetIntValue(int value);

    // Double mode over min..max with two decimals.
    void SetDoubleRange(double min, double max);
    void SetDoubleValue(double value);

    void SetIntStep(int step) { m_intStep = step; }
    void SetDoubleStep(double step) { m_doubleStep = step; }
    bool IsInt() const { return m_isInt; }

signals:
    void valueChanged(int value);
    void valueChanged(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetMinimumWidthFor(double max);
    // The validator's bounds in the current mode.
    double Bottom() const;
    double Top() const;

    bool m_isInt = true;
    int m_intValue = 0;
    double m_doubleValue = 0.0;
    double m_doubleStep = 0.1;
    int m_intStep = 1;
};

// The text a value shows in double mode: fixed, two decimals.
QString FormatSliderDouble(double value);
