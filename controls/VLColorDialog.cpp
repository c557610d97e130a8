/*
 * Builds the modal colour dialog and wires up its three parts: the two-dimensional field, the
 * strip for the dominant component and the value panel. The panel supplies the current colour to
 * both pickers. A click in the field goes to the strip, which adds its dominant value and passes a
 * complete colour on to the panel, while a click in the strip also updates the field directly.
 * When the dialog closes, done records the outcome, and GetColor uses it to choose between the
 * initial and the resulting colour.
 */
#include "controls/VLColorDialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "controls/VLColorPicker.h"
#include "controls/VLColorShower.h"
#include "system/Preferences.h"

VLColorDialog::VLColorDialog(const VLColor& initial, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(false);
    setWindowTitle(tr("Select Color"));

    auto* top = new QHBoxLayout(this);
    // Keeps the dialog at the layout's size hint, so it cannot be resized by hand but still
    // follows its contents when label texts change.
    top->setSizeConstraint(QLayout::SetFixedSize);
    const int spacing = top->spacing();

    auto* pickers = new QHBoxLayout;
    pickers->addSpacing(spacing / 2);
    m_picker = new VLColorPicker(this);
    m_picker->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The field covers its whole contents with its own pixmap, so Qt need not erase the background
    // first.
    m_picker->setAttribute(Qt::WA_NoSystemBackground);
    pickers->addWidget(m_picker);
    pickers->addSpacing(spacing / 2);
    m_luminancePicker = new VLColorLuminancePicker(this);
    m_luminancePicker->setFixedWidth(30);
    pickers->addWidget(m_luminancePicker);
    pickers->addStretch();
    top->addLayout(pickers);

    auto* right = new QVBoxLayout;
    m_shower = new VLColorShower(this, initial);
    right->addWidget(m_shower);
    m_buttonBox = new QDialogButtonBox(this);
    m_cancelButton = m_buttonBox->addButton(QDialogButtonBox::Cancel);
    m_okButton = m_buttonBox->addButton(QDialogButtonBox::Ok);
    m_okButton->setDefault(true);
    // Opens with the focus on OK, not inside a field (the hex field would show its block cursor).
    m_okButton->setFocus(Qt::OtherFocusReason);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    right->addWidget(m_buttonBox);
    top->addLayout(right);

    connect(m_luminancePicker, &VLColorLuminancePicker::newColor, m_shower,
            &VLColorShower::setColor);
    // Direct connections run in the order they are made: the field switches component and asks for
    // the colour before the strip does.
    connect(m_shower, &VLColorShower::DominantColorComponentChanged, m_picker,
            &VLColorPicker::setDominantColorComponent);
    connect(m_shower, &VLColorShower::DominantColorComponentChanged, m_luminancePicker,
            &VLColorLuminancePicker::setDominantColorComponent);
    connect(m_shower, &VLColorShower::currentColorChanged, m_picker,
            &VLColorPicker::setCurrentColor);
    connect(m_shower, &VLColorShower::currentColorChanged, m_luminancePicker,
            &VLColorLuminancePicker::setCurrentColor);
    // For hue this value comes in degrees, the unit the field keeps, not on the strip's 0..255
    // scale.
    connect(m_luminancePicker, &VLColorLuminancePicker::newDominantValue, m_picker,
            &VLColorPicker::setDominantValue);
    // The field has no connection that sends a colour to the panel. The strip takes the field's
    // pair, adds its own dominant value and emits newColor.
    connect(m_picker, &VLColorPicker::newNonDominantValues, m_luminancePicker,
            &VLColorLuminancePicker::setNonDominantComponentValues);
    connect(m_picker, &VLColorPicker::needCurrentColor, m_shower,
            &VLColorShower::currentColorRequested);
    connect(m_luminancePicker, &VLColorLuminancePicker::needCurrentColor, m_shower,
            &VLColorShower::currentColorRequested);

    // A stored component outside 0..5 (edited by hand) has no picker pair: open on brightness.
    int component = Preferences().ColorPickerComponentId();
    if (component < 0 || component > 5) {
        component = kComponentValue;
    }
    m_shower->RadioOf(component)->setChecked(true);
    m_shower->SetDominantComponent(component);
    // Must come after the connections above, or the pickers would not learn the stored component.
    m_shower->EmitDominantColorComponentChanged();

    m_shower->SetLabelTexts();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The colour follows the component because both pickers split an incoming colour by the
    // component they hold at that moment.
    m_shower->setColorValue(initial);
    m_shower->currentColorRequested();
}

VLColor VLColorDialog::ResultColor() const {
    if (!m_shower->CmykSource()) {
        return VLColor::FromQColor(m_shower->CurrentColor());
    }
    VLColor color;
    color.mode = VLColor::ModeCMYK;
    for (int i = 0; i < 4; ++i) {
        // The panel's CMYK values are floats and are rounded half up to whole numbers: 49.5
        // becomes 50, 49.4 becomes 49.
        color.channels[i] = static_cast<std::int16_t>(std::floor(m_shower->CmykValues()[i] + 0.5f));
    }
    return color;
}

VLColor VLColorDialog::GetColor() {
    // Blocks until the dialog closes. By then done has set m_cancelled, which starts as true.
    exec();
    if (m_cancelled) {
        return m_shower->InitialColor();
    }
    return ResultColor();
}

void VLColorDialog::done(int result) {
    // The base class hides the dialog and emits its finished signals first, so their handlers run
    // before the members below are updated. Code that needs the chosen colour should listen to
    // colorSelected, which is emitted after the update.
    QDialog::done(result);
    if (result == QDialog::Accepted) {
        m_selectedColor = m_shower->CurrentColor();
        m_cancelled = false;
        Preferences().SetColorPickerComponentId(m_shower->DominantComponent());
        emit colorSelected(m_selectedColor);
    } else {
        m_selectedColor = QColor();
        m_cancelled = true;
    }
}

void VLColorDialog::setVisible(bool visible) {
    const bool explicitly = testAttribute(Qt::WA_WState_ExplicitShowHide);
    const bool hidden = testAttribute(Qt::WA_WState_Hidden);
    // Returns when the dialog is already in the requested state, so a repeated show does not clear
    // m_selectedColor. The first show passes, since nothing has been shown or hidden explicitly
    // yet.
    if ((visible && explicitly && !hidden) || (!visible && explicitly && hidden)) {
        return;
    }
    if (visible) {
        m_selectedColor = QColor();
    }
    setAttribute(Qt::WA_DontShowOnScreen, false);
    QDialog::setVisible(visible);
}

void VLColorDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_shower->SetLabelTexts();
    }
    QDialog::changeEvent(event);
}

QColor VLColorToQColor(const VLColor& color) {
    const auto rgb = color.ToRgb8();
    return QColor(rgb[0], rgb[1], rgb[2], 255);
}

VLColor QColorToVLColor(const QColor& color) {
    // Converts once, so the three reads below share one RGB form whatever the colour's own model.
    // Alpha is dropped.
    const QColor rgb = color.toRgb();
    return VLColor::FromRgb8(rgb.red(), rgb.green(), rgb.blue());
}
