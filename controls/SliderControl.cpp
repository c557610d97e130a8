/*
 * Keeps a slider and an edit box showing the same number and reports the user's changes of it.
 * PositionOfValue and ValueOfPosition translate between the parameter's range and the slider's
 * whole positions, straight or bent at a pivot. A slider move goes through OnSliderValueChanged, a
 * committed number through onSpinBoxChanged, and text still being typed moves only the slider.
 * MoveSlider and ShowInEditBox update one part with its signals blocked, so neither part answers
 * the other. The constructors at the end only fill in a SliderSpec.
 */
#include "controls/SliderControl.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "app/ScreenMetrics.h"
#include "model/ParameterRegistry.h"

namespace {

// The shortest slider, in pixels at 96 DPI: room for the handle to travel.
constexpr int kSliderLeastWidth = 40;

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
double RoundHalfUp(double value) {
    return std::floor(value + 0.5);
}

// floor(value + 0.5) as an int; not-a-number gives 0 and values beyond int are held at its ends.
int RoundToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The clamp must come before the cast, as converting a double beyond int's range is undefined.
    return static_cast<int>(std::clamp(RoundHalfUp(value), double(INT_MIN), double(INT_MAX)));
}

// A quotient that is not a number (a zero-length segment) counts as 0.
double Quotient(double numerator, double denominator) {
    // Only 0/0 turns into 0; another number over zero stays infinite and is left to the callers'
    // clamping.
    const double q = numerator / denominator;
    return std::isnan(q) ? 0.0 : q;
}

// Clamps, with not-a-number as 0 (std::clamp would pass it through).
double ClampValue(double value, double low, double high) {
    if (std::isnan(value)) {
        value = 0.0;
    }
    return std::clamp(value, low, high);
}

}  // namespace

// Connects the signals first and sets the ranges later, under blockers. The child widgets get
// their parent when the layout is installed.
SliderControl::SliderControl(int key, const SliderSpec& spec)
    : m_key(key),
      m_slider(new CustomSlider(Qt::Horizontal)),
      m_layout(new QVBoxLayout),
      m_label(new QLabel(spec.label)),
      m_editBox(new SliderEditBox),
      m_spec(spec) {
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    if (spec.labelWidth != 0) {
        // The column holds the text and the margin comes on top of it. The width is fixed: a
        // label as wide as its column would otherwise widen by its margin and the overhang of
        // its glyphs and push its slider out of line. A text wider than the column keeps its
        // own width.
        const int margin = ScreenDpiScale(6);
        const int text = m_label->fontMetrics().horizontalAdvance(spec.label);
        m_label->setFixedWidth(std::max(spec.labelWidth, text) + margin);
        m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_label->setContentsMargins(0, 0, margin, 0);
        row->addWidget(m_label);
        row->addSpacing(4);
    } else {
        m_layout->addWidget(m_label);
        m_layout->addSpacing(4);
    }
    // Where the label's text and the edit box take more than the row has (longer labels in
    // another language), the slider gives way rather than letting its handle cover the label.
    m_slider->setMinimumWidth(ScreenDpiScale(kSliderLeastWidth));
    row->addWidget(m_slider);
    row->addSpacing(4);
    row->addWidget(m_editBox);
    m_layout->addLayout(row);
    setLayout(m_layout);

    m_editBox->setStyleSheet(QStringLiteral(
        "QLineEdit:!focus:!hover { border: none ; background-color: transparent; }"));
    m_editBox->setAlignment(Qt::AlignRight);
    m_editBox->setFocusPolicy(Qt::StrongFocus);
    QFont small;
    small.setPointSizeF(9.0);
    // The limit is measured with a 9-point font, whatever font the box itself uses.
    m_editBox->setMaximumWidth(QFontMetrics(small).horizontalAdvance(QStringLiteral(" 999.99")));

    setToolTip(spec.toolTip);
    m_editBox->setToolTip(spec.toolTip);
    connect(m_slider, &CustomSlider::doubleClicked, this, &SliderControl::setToDefault);
    connect(m_slider, &QSlider::valueChanged, this, &SliderControl::OnSliderValueChanged);
    // textChanged fires on each keystroke and only moves the slider; the two valueChanged signals
    // below report the number.
    connect(m_editBox, &QLineEdit::textChanged, this, &SliderControl::partialChange);
    connect(m_slider, &CustomSlider::mouseWasReleased, this, &SliderControl::SliderMouseUp);
    connect(m_editBox, qOverload<int>(&SliderEditBox::valueChanged), this,
            qOverload<int>(&SliderControl::onSpinBoxChanged));
    connect(m_editBox, qOverload<double>(&SliderEditBox::valueChanged), this,
            qOverload<double>(&SliderControl::onSpinBoxChanged));
    m_lastUndoPosition = m_slider->value();

    m_isInt = spec.isInt;
    {
        // A new range can move the slider's value; unblocked, that would report a value before the
        // pivot fields are set.
        const QSignalBlocker editBlocker(m_editBox);
        const QSignalBlocker sliderBlocker(m_slider);
        // An int slider uses the values themselves as positions. A double slider has 1000 steps,
        // so a range of 0..5 moves by 0.005 per position.
        if (m_isInt) {
            m_min = RoundHalfUp(spec.min);
            m_max = RoundHalfUp(spec.max);
            m_sliderMin = spec.min;
            m_sliderMax = spec.max;
            m_editBox->SetIntRange(static_cast<int>(m_min), static_cast<int>(m_max));
            m_editBox->SetIntStep(static_cast<int>(RoundHalfUp(spec.step)));
            m_slider->setRange(static_cast<int>(m_min), static_cast<int>(m_max));
        } else {
            m_min = spec.min;
            m_max = spec.max;
            m_sliderMin = 0.0;
            m_sliderMax = 1000.0;
            m_editBox->SetDoubleRange(m_min, m_max);
            m_editBox->SetDoubleStep(spec.step);
            m_slider->setRange(0, 1000);
        }
    }
    // A fraction outside 0..1, or one that is not a number, becomes 0, which means no pivot and a
    // straight scale.
    m_pivotFraction =
        (spec.pivotFraction >= 0.0 && spec.pivotFraction <= 1.0) ? spec.pivotFraction : 0.0;
    // A pivot value outside the range falls back to the minimum.
    m_pivotValue =
        (spec.pivotValue >= spec.min && spec.pivotValue <= spec.max) ? spec.pivotValue : spec.min;
}

// 0 tells the caller that the label stands above the slider and takes part in no column.
int SliderControl::LabelColumnWidth() const {
    return m_spec.labelWidth != 0 ? m_label->minimumWidth() : 0;
}

void SliderControl::SetLabelColumnWidth(int width) {
    if (m_spec.labelWidth != 0) {
        m_label->setFixedWidth(width);
    }
}

int SliderControl::ValueColumnWidth() const {
    // What the layout gives the box: its size hint within its bounds, the minimum winning.
    return std::max(m_editBox->minimumWidth(),
                    std::min(m_editBox->sizeHint().width(), m_editBox->maximumWidth()));
}

// Fixes both bounds of the box, so ValueColumnWidth() returns this width from then on.
void SliderControl::SetValueColumnWidth(int width) {
    m_editBox->setFixedWidth(width);
}

// The edit box commits what was typed when it loses the focus, which it also does while the
// window goes away with it; by then this control is half destroyed and must hear nothing.
SliderControl::~SliderControl() {
    disconnect(m_editBox, nullptr, this, nullptr);
}

// Maps each side of the pivot in a straight line of its own. With the range 0..100, positions
// 0..1000, fraction 0.5 and pivot value 10, the value 5 gives 250, 10 gives 500 and 55 gives 500 +
// 500 * 45 / 90 = 750.
int SliderControl::PositionOfValue(double value) {
    if (std::isnan(m_pivotFraction)) {
        m_pivotFraction = 0.0;
    }
    const double v = ClampValue(value, m_min, m_max);
    double position = 0.0;
    if (m_pivotFraction > 0.0) {
        const double pivot = m_sliderMin + (m_sliderMax - m_sliderMin) * m_pivotFraction;
        if (v <= m_pivotValue) {
            position =
                m_sliderMin + (pivot - m_sliderMin) * Quotient(v - m_min, m_pivotValue - m_min);
        } else {
            position =
                pivot + (m_sliderMax - pivot) * Quotient(v - m_pivotValue, m_max - m_pivotValue);
        }
    } else {
        const double t = std::clamp(Quotient(v - m_min, m_max - m_min), 0.0, 1.0);
        position = m_sliderMin + (m_sliderMax - m_sliderMin) * t;
    }
    // Cutting to a whole position loses precision: in a range of 0..3 the value 1 lands on 333,
    // which reads back as 0.999. A pushed or typed number is therefore never read back from the
    // slider.
    return static_cast<int>(std::trunc(position));
}

// The inverse of PositionOfValue: in the same example position 750 gives 10 + 90 * 250 / 500 = 55.
double SliderControl::ValueOfPosition(int position) {
    if (std::isnan(m_pivotFraction)) {
        m_pivotFraction = 0.0;
    }
    const double p = position;
    double value = 0.0;
    if (m_pivotFraction > 0.0) {
        // The pivot is cut to a whole position here, so that one position gives exactly the pivot
        // value: 333.5 becomes 333.
        const double pivot =
            std::trunc(m_sliderMin + (m_sliderMax - m_sliderMin) * m_pivotFraction);
        if (p > pivot) {
            value =
                m_pivotValue + (m_max - m_pivotValue) * Quotient(p - pivot, m_sliderMax - pivot);
        } else {
            value = m_min + (m_pivotValue - m_min) * Quotient(p - m_sliderMin, pivot - m_sliderMin);
        }
    } else {
        value = m_min + (m_max - m_min) * Quotient(p - m_sliderMin, m_sliderMax - m_sliderMin);
    }
    return ClampValue(value, m_min, m_max);
}

void SliderControl::MoveSlider(double value) {
    // Unblocked, the move would run OnSliderValueChanged and report the value again, coarsened to
    // a slider position.
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(PositionOfValue(value));
}

void SliderControl::ShowInEditBox(double value) {
    // Holds back textChanged as well as valueChanged, so partialChange does not move the slider in
    // return.
    const QSignalBlocker blocker(m_editBox);
    if (m_isInt) {
        m_editBox->SetIntValue(RoundToInt(value));
    } else {
        m_editBox->SetDoubleValue(value);
    }
}

void SliderControl::SetValueWithKey(int key, const QVariant& value) {
    if (key != m_key) {
        return;
    }
    SetDisplayValue(value.toDouble());
}

// The slider holds a value beyond the range at its end, while the edit box is handed the number as
// it came.
void SliderControl::SetDisplayValue(double value) {
    MoveSlider(value);
    ShowInEditBox(value);
}

void SliderControl::partialChange(const QString& text) {
    bool ok = false;
    // Parsed with a decimal point, whatever the system's language.
    const double value = QLocale::c().toDouble(text, &ok);
    // Text that is no number yet, such as a lone minus sign, counts as 0, which PositionOfValue
    // then brings into the range.
    MoveSlider(ok ? value : 0.0);
}

// Reports the value of the new position and shows it in the edit box. Both parts stay blocked
// throughout, so nothing done to them meanwhile comes back as another change.
void SliderControl::OnSliderValueChanged(int position) {
    const QSignalBlocker editBlocker(m_editBox);
    const QSignalBlocker sliderBlocker(m_slider);
    m_editBox->setFocus();
    const double value = ValueOfPosition(position);
    EmitValue(value);
    ShowInEditBox(value);
    // With the box focused and its text selected, a number typed after the move replaces the old
    // one.
    m_editBox->selectAll();
}

// Sends an int parameter as an int variant, rounded, and any other as a double.
void SliderControl::EmitValue(double value) {
    if (m_isInt) {
        emit ValueChanged(m_key, QVariant(RoundToInt(value)));
    } else {
        emit ValueChanged(m_key, QVariant(value));
    }
}

void SliderControl::EmitUndoStep() {
    emit AddUndoStep();
}

void SliderControl::SliderMouseUp() {
    const QSignalBlocker sliderBlocker(m_slider);
    const QSignalBlocker editBlocker(m_editBox);
    const int position = m_slider->value();
    // A fiftieth of the range: with 0..1000 the threshold is 20, so a move of 20 adds no undo step
    // and one of 21 does. Ranges below 50 give 0, and any move counts.
    const int threshold = (m_slider->maximum() - m_slider->minimum()) / 50;
    // Measured from the position of the last step, not from the press, so several small moves add
    // up until they earn one.
    if (std::abs(position - m_lastUndoPosition) > threshold) {
        EmitUndoStep();
        m_lastUndoPosition = position;
    }
}

// A committed number reports its value before the undo step, since the step closes a change
// already made. The slider follows silently.
void SliderControl::onSpinBoxChanged(int value) {
    EmitValue(value);
    EmitUndoStep();
    MoveSlider(value);
}

// The same for a double; the value goes out as typed, not as the nearest slider position.
void SliderControl::onSpinBoxChanged(double value) {
    EmitValue(value);
    EmitUndoStep();
    MoveSlider(value);
}

// Prefers the registered default, which is shown and reported exactly, with an undo step.
// Otherwise the fallback goes through the slider, and OnSliderValueChanged reports what its
// position gives.
void SliderControl::setToDefault() {
    const QVariant registered = ParameterRegistry::Instance().DefaultOf(m_key);
    if (registered.isValid()) {
        const double value = m_isInt ? registered.toInt() : registered.toDouble();
        ShowInEditBox(value);
        EmitValue(value);
        EmitUndoStep();
        MoveSlider(value);
        return;
    }
    const double fallback = std::isnan(m_fallbackDefault) ? 0.0 : m_fallbackDefault;
    // Signals on: the slider reports the value its new position gives, when it moves at all.
    m_slider->setValue(PositionOfValue(fallback));
}

// Reached by double clicks the child widgets leave unhandled, such as those on the label.
void SliderControl::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    setToDefault();
}

void SliderControl::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event goes on to the parent widget, so the wheel does not change the value
    // here.
    event->ignore();
}

namespace {

// The range the parameter table gives the key (0..0 for a key without one).
std::pair<double, double> RegisteredRange(int key) {
    double minimum = 0.0;
    double maximum = 0.0;
    ParameterRegistry::Instance().RangeOf(key, &minimum, &maximum);
    return {minimum, maximum};
}

}  // namespace

// Takes the limits from the parameter table and drops any fraction of them.
IntSliderControl::IntSliderControl(int key, const QString& label, const QString& toolTip,
                                   int labelWidth)
    : IntSliderControl(key, label, toolTip, static_cast<int>(RegisteredRange(key).first),
                       static_cast<int>(RegisteredRange(key).second), labelWidth) {}

DoubleSliderControl::DoubleSliderControl(int key, const QString& label, const QString& toolTip,
                                         double step, int labelWidth)
    : DoubleSliderControl(key, label, toolTip, RegisteredRange(key).first,
                          RegisteredRange(key).second, step, labelWidth) {}

// The two zeros are the pivot fraction and value, so the scale is straight; the step is 1.
IntSliderControl::IntSliderControl(int key, const QString& label, const QString& toolTip,
                                   int minimum, int maximum, int labelWidth)
    : SliderControl(key,
                    SliderSpec{label, toolTip, static_cast<double>(minimum),
                               static_cast<double>(maximum), 0.0, 0.0, 1.0, true, labelWidth}) {}

// Also without a pivot: positions are spread evenly over the range.
DoubleSliderControl::DoubleSliderControl(int key, const QString& label, const QString& toolTip,
                                         double minimum, double maximum, double step,
                                         int labelWidth)
    : SliderControl(
          key, SliderSpec{label, toolTip, minimum, maximum, 0.0, 0.0, step, false, labelWidth}) {}

// Bends the scale: with the range 0..10, fraction 0.5 and pivot value 1, the left half of the
// slider covers 0..1 and the right half 1..10.
DoubleSliderControl::DoubleSliderControl(int key, const QString& label, const QString& toolTip,
                                         double minimum, double maximum, double pivotFraction,
                                         double pivotValue, double step, int labelWidth)
    : SliderControl(key, SliderSpec{label, toolTip, minimum, maximum, pivotFraction, pivotValue,
                                    step, false, labelWidth}) {}
