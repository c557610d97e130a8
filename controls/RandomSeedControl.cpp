/*
 * Lets the user draw or type the seed of a parameter. m_currentSeed is the seed to fall back on: a
 * pushed, drawn or accepted typed seed replaces it, and rejected text is overwritten with it.
 * Reports send the value first and the undo step after it.
 */
#include "controls/RandomSeedControl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIntValidator>

#include "imaging/core/RandomGenerator.h"
#include "model/GeneralFilter.h"
#include "model/ParameterRegistry.h"

RandomSeedControl::RandomSeedControl(int key)
    : m_key(key), m_button(new QPushButton(tr("Random Seed"))), m_seedEdit(new QLineEdit) {
    double minimum = 0.0;
    double maximum = 0.0;
    // A key without a range leaves both limits at 0.
    if (ParameterRegistry::Instance().RangeOf(key, &minimum, &maximum)) {
        m_minSeed = static_cast<int>(minimum);
        m_maxSeed = static_cast<int>(maximum);
    }
    SeedFromTime(m_generator);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    setToolTip(tr("Controls the random aspect of the filter"));
    connect(m_button, &QPushButton::clicked, this, &RandomSeedControl::OnButtonPressed);

    m_seedEdit->setReadOnly(false);
    m_seedEdit->setValidator(new QIntValidator(m_minSeed, m_maxSeed, m_seedEdit));
    m_seedEdit->setMaxLength(4);
    m_seedEdit->setAlignment(Qt::AlignRight);
    m_seedEdit->setFixedWidth(
        QFontMetrics(m_seedEdit->font()).horizontalAdvance(QStringLiteral("999900")));
    // The filter sees each loss of focus, also with text the validator does not accept, for which
    // QLineEdit emits no editingFinished.
    m_seedEdit->installEventFilter(this);
    m_seedEdit->setText(QString::number(m_currentSeed));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    layout->addWidget(m_seedEdit);
    layout->addStretch();
    setStyleSheet(QStringLiteral(
        "QLineEdit:!focus:!hover { border: none ; background-color: transparent; }"));
}

void RandomSeedControl::SetValueWithKey(int key, const QVariant& value) {
    if (key != m_key) {
        return;
    }
    // Shown as it comes, without a range check; setting the text reports nothing.
    m_currentSeed = value.toInt();
    m_seedEdit->setText(QStringLiteral("%1").arg(m_currentSeed));
}

void RandomSeedControl::OnButtonPressed() {
    m_currentSeed = RandomInRange(m_generator, m_minSeed, m_maxSeed);
    m_seedEdit->setText(QString::number(m_currentSeed));
    emit ValueChanged(m_key, QVariant(m_currentSeed));
    emit AddUndoStep();
}

bool RandomSeedControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_seedEdit && event->type() == QEvent::FocusOut) {
        OnValueChanged();
    }
    // Returning false lets the line edit handle its focus loss as usual.
    return false;
}

// Checks the typed text in steps: with the range 1..9999, empty text counts as 0, fails the range
// test and brings the last seed back, while "0042" is taken as 42.
void RandomSeedControl::OnValueChanged() {
    bool ok = false;
    int typed = m_seedEdit->text().toInt(&ok, 10);
    if (!ok) {
        typed = 0;
    }
    if (typed < m_minSeed || typed > m_maxSeed) {
        m_seedEdit->setText(QString::number(m_currentSeed));
        return;
    }
    // Without a filter the comparison is with 0, so a nonzero seed in range is reported each time.
    int current = 0;
    if (GeneralFilter* filter = GeneralFilter::Instance()) {
        current = filter->CurrentParameters().value(m_key).toInt();
    }
    if (typed != current) {
        m_currentSeed = typed;
        emit ValueChanged(m_key, QVariant(typed));
        emit AddUndoStep();
    }
}
