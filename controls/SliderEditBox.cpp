/*
 * Turns typed text and step keys into numbers inside the range of the current validator.
 * SetIntRange or SetDoubleRange comes first, since it picks the mode and installs the validator
 * that Bottom and Top read. The remembered value of each mode is written by SetIntValue or
 * SetDoubleValue and by focus loss, which falls back on it when the text can't be read. Step keys
 * change the text and emit at once, but leave the remembered value alone.
 */
#include "controls/SliderEditBox.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Texts are written with '.' whatever the user's locale, so they are read the same way.
QLocale NumberLocale() {
    QLocale locale = QLocale::c();
    // With group separators rejected, a text such as 1,000 fails to convert instead of reading as
    // 1000.
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}

bool IsWindowShortcut(const QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Backslash || key == Qt::Key_Z) {
        return true;
    }
    // Y counts only with Ctrl, while Z counts with or without it, so Ctrl+Z goes to the window and
    // not to the line edit's own undo.
    return key == Qt::Key_Y && (event->modifiers() & Qt::ControlModifier);
}

bool IsStepKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown;
}

}  // namespace

QString FormatSliderDouble(double value) {
    return QStringLiteral("%1").arg(value, 0, 'f', 2);
}

// The base class leaves some values above the top intermediate: with a top of 50 it would let 60
// be typed. The extra test refuses it; text that isn't a number goes straight to the base class.
QValidator::State DoubleMaxValidator::validate(QString& text, int& position) const {
    bool ok = false;
    const double value = locale().toDouble(text, &ok);
    if (ok && value > top()) {
        return Invalid;
    }
    return QDoubleValidator::validate(text, position);
}

SliderEditBox::SliderEditBox(QWidget* parent) : QLineEdit(parent) {}

void SliderEditBox::SetMinimumWidthFor(double max) {
    QFont font;
    font.setPointSizeF(9.0);
    // A maximum of 100 is measured as 1000.000 in a 9 point font.
    setMinimumWidth(QFontMetrics(font).horizontalAdvance(QString::number(max * 10.0, 'f', 3)));
}

void SliderEditBox::SetIntRange(int min, int max) {
    m_isInt = true;
    SetMinimumWidthFor(max);
    // setValidator takes no ownership; the box as parent frees the validator.
    auto* validator = new QIntValidator(min, max, this);
    validator->setLocale(NumberLocale());
    setValidator(validator);
}

// Emits no valueChanged, so an owner can push a value here without getting it back.
void SliderEditBox::SetIntValue(int value) {
    m_intValue = value;
    setText(QString::number(value));
}

void SliderEditBox::SetDoubleRange(double min, double max) {
    m_isInt = false;
    SetMinimumWidthFor(max);
    auto* validator = new DoubleMaxValidator(min, max, 2, this);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(NumberLocale());
    setValidator(validator);
}

void SliderEditBox::SetDoubleValue(double value) {
    m_doubleValue = value;
    setText(FormatSliderDouble(value));
}

double SliderEditBox::Bottom() const {
    if (const auto* v = qobject_cast<const QIntValidator*>(validator())) {
        return v->bottom();
    }
    if (const auto* v = qobject_cast<const QDoubleValidator*>(validator())) {
        return v->bottom();
    }
    return -HUGE_VAL;
}

double SliderEditBox::Top() const {
    if (const auto* v = qobject_cast<const QIntValidator*>(validator())) {
        return v->top();
    }
    if (const auto* v = qobject_cast<const QDoubleValidator*>(validator())) {
        return v->top();
    }
    return HUGE_VAL;
}

void SliderEditBox::keyPressEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() && IsWindowShortcut(event)) {
        // The key goes to the parent's parent. Without one it is dropped, because the event is
        // accepted either way and never reaches the text.
        QWidget* owner = parentWidget() != nullptr ? parentWidget()->parentWidget() : nullptr;
        if (owner != nullptr) {
            QCoreApplication::sendEvent(owner, event);
        }
        event->accept();
        return;
    }
    const int key = event->key();
    if (!IsStepKey(key)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const double step = m_isInt ? m_intStep : m_doubleStep;
    double change = 0.0;
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // With a step of 0.1, Up adds 0.1 and Shift+Up or PageUp adds 1.
        change = (event->modifiers() & Qt::ShiftModifier) ? 10.0 * step : step;
    } else {
        change = 10.0 * step;
    }
    if (key == Qt::Key_Down || key == Qt::Key_PageDown) {
        change = -change;
    }
    const QLocale locale = NumberLocale();
    QString formatted;
    int intValue = 0;
    double doubleValue = 0.0;
    if (m_isInt) {
        // Empty or unreadable text counts as 0. In a range of 0..100, PageUp with step 1 takes 95
        // to 100, not 105. std::clamp needs the minimum to be no larger than the maximum.
        const double next = std::clamp(locale.toInt(text()) + change, Bottom(), Top());
        intValue = static_cast<int>(std::lround(next));
        formatted = QString::number(intValue);
    } else {
        doubleValue = std::clamp(locale.toDouble(text()) + change, Bottom(), Top());
        formatted = FormatSliderDouble(doubleValue);
    }
    int position = 0;
    // Formatting can round a clamped value out of range again: with a top of 2.999 the text would
    // be 3.00, so the step is dropped and the old text stays.
    if (validator() != nullptr &&
        validator()->validate(formatted, position) != QValidator::Acceptable) {
        event->accept();
        return;
    }
    setText(formatted);
    if (m_isInt) {
        emit valueChanged(intValue);
    } else {
        emit valueChanged(doubleValue);
    }
    event->accept();
}

void SliderEditBox::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    // A held key steps on each repeat but reports the end of editing once, at the real release.
    if (!event->isAutoRepeat() && IsStepKey(event->key())) {
        emit editingFinished();
    }
}

void SliderEditBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
    repaint();
}

void SliderEditBox::focusOutEvent(QFocusEvent* event) {
    const QLocale locale = NumberLocale();
    QString current = text();
    int position = 0;
    bool ok = false;
    const bool invalid =
        validator() != nullptr && validator()->validate(current, position) == QValidator::Invalid;
    if (m_isInt) {
        const int typed = locale.toInt(current, &ok);
        // Only invalid text is turned down; intermediate text is clamped. In a range of 10..100
        // with 50 remembered, a typed 5 becomes 10 and is reported.
        if (current.isEmpty() || !ok || invalid) {
            setText(QString::number(m_intValue));
            emit valueChanged(m_intValue);
        } else {
            const int clamped = static_cast<int>(std::clamp<double>(typed, Bottom(), Top()));
            if (clamped != m_intValue) {
                emit valueChanged(clamped);
            }
            m_intValue = clamped;
            setText(QString::number(clamped));
        }
    } else {
        const double typed = locale.toDouble(current, &ok);
        // QLocale can read nan as a number, and std::clamp would pass it on into the remembered
        // value.
        if (current.isEmpty() || !ok || invalid || !std::isfinite(typed)) {
            setText(FormatSliderDouble(m_doubleValue));
            emit valueChanged(m_doubleValue);
        } else {
            const double clamped = std::clamp(typed, Bottom(), Top());
            // The text holds two decimals and the remembered value may hold more: 1.234 shows as
            // 1.23, and that difference of 0.004 is no edit.
            if (std::fabs(clamped - m_doubleValue) >= 0.01) {
                emit valueChanged(clamped);
            }
            m_doubleValue = clamped;
            setText(FormatSliderDouble(clamped));
        }
    }
    deselect();
    // The base class may emit editingFinished, so it runs after text and remembered value are
    // settled.
    QLineEdit::focusOutEvent(event);
}
