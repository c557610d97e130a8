/*
 * Keeps one colour, m_current, in step across the HSV, RGB, CMYK and hexadecimal fields and the
 * swatch. An edit handler rebuilds m_current from its own group of fields, rewrites the other
 * groups with signals blocked, repaints the swatch and then emits currentColorChanged; it leaves
 * its own group alone, so rounding never changes what the user is typing. CMYK values come from
 * and go to RGB through the host adapter. The swatch takes part by dragging its colour out,
 * accepting a dropped one, and offering the initial colour for a revert.
 */
#include "controls/VLColorShower.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "model/GeneralFilter.h"

namespace {

// Null when there is no GeneralFilter instance or it has no adapter, so callers test the result
// before each use.
IHostAdapter* Host() {
    GeneralFilter* filter = GeneralFilter::Instance();
    return filter != nullptr ? filter->HostAdapter() : nullptr;
}

template <typename Field, typename Value>
void ShowQuietly(Field* field, Value value) {
    if (field == nullptr) {
        return;
    }
    // Without the blocker setValue would emit valueChanged and start an edit handler halfway
    // through an update. ShowRgb, for example, sets red first; rgbEd would then combine the new
    // red with the old green and blue and announce that mixture.
    const QSignalBlocker blocker(field);
    field->setValue(value);
}

// Host channels are 16 bits wide, while QColor turns invalid when given a component above 255.
int ByteOf(int channel) {
    return std::clamp(channel, 0, 255);
}

}  // namespace

// Fields -----------------------------------------------------------------------------------------

VLColSpinBox::VLColSpinBox(QWidget* parent) : QSpinBox(parent) {
    setRange(0, 255);
}

VLPercentSpinBox::VLPercentSpinBox(QWidget* parent, float fullScale)
    : QSpinBox(parent), m_fullScale(fullScale) {
    setRange(0, 100);
}

// Rounds to the nearest percent. With full scale 255, component 128 gives 50.196 + 0.5, floored to
// 50.
int VLPercentSpinBox::PercentOf(double component) const {
    return static_cast<int>(std::floor(component * 100.0 / m_fullScale + 0.5));
}

// Truncates, so a component need not survive the round trip: 128 shows as 50, and 50 gives 127.5,
// cut to 127. A percent does survive at full scale 255, because the cut loses less than one
// component, under 0.4 percent, and PercentOf rounds that back up.
int VLPercentSpinBox::ComponentOf(int percent) const {
    const float scaled = static_cast<float>(percent) * m_fullScale;
    return static_cast<int>(std::trunc(static_cast<double>(scaled) / 100.0));
}

QValidator::State HexStringValidator::validate(QString& text, int& position) const {
    // The one-digit expression would call empty text Intermediate, so it is accepted here first.
    if (text.isEmpty()) {
        return Acceptable;
    }
    // One digit only: the masked text always holds the mask's blanks, so this answers Invalid and
    // the input mask alone governs what can be typed.
    QRegularExpressionValidator digit(QRegularExpression(QStringLiteral("[0-9A-Fa-f]")));
    return digit.validate(text, position);
}

// Swatch -----------------------------------------------------------------------------------------

VLColorShowLabel::VLColorShowLabel(QWidget* parent, const VLColor& color)
    : QFrame(parent), m_current(color), m_initial(color) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Qt delivers the drag and drop events below only to widgets that accept drops.
    setAcceptDrops(true);
}

// Used both for painting the initial colour and for the click test, so the area that reverts is
// exactly the area showing that colour. The half is an integer division: a contents height of 57
// gives two bands of 28 rows and leaves the last row to the frame's background.
QRect VLColorShowLabel::LowerHalf() const {
    const QRect contents = contentsRect();
    const int a = contents.height() / 2;
    return {contents.left(), contents.top() + a, contents.width(), a};
}

void VLColorShowLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect contents = contentsRect();
    const int a = contents.height() / 2;
    painter.fillRect(QRect(contents.left(), contents.top(), contents.width(), a),
                     m_current.ToQColor());
    painter.fillRect(LowerHalf(), m_initial.ToQColor());
}

// A press only arms the swatch. Moving far enough turns it into a drag, and releasing before that
// makes it a click.
void VLColorShowLabel::mousePressEvent(QMouseEvent* event) {
    m_pressed = true;
    m_pressPosition = event->position().toPoint();
}

void VLColorShowLabel::mouseMoveEvent(QMouseEvent* event) {
    // Small movements up to the platform's drag distance still count as a click.
    if (!m_pressed || (m_pressPosition - event->position().toPoint()).manhattanLength() <=
                          QApplication::startDragDistance()) {
        return;
    }
    const QColor color = m_current.ToQColor();
    auto* mime = new QMimeData;
    mime->setColorData(color);
    QPixmap pixmap(30, 20);
    pixmap.fill(color);
    {
        QPainter painter(&pixmap);
        // A QRect built from two points includes both corners, so this one is 29 x 19. The
        // one-pixel pen adds a further column and row, which puts the outline on the outermost
        // pixels of the 30 x 20 pixmap.
        painter.drawRect(QRect(QPoint(0, 0), QPoint(28, 18)));
    }
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data, and Qt deletes the drag object itself once the
    // operation ends.
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    // Cleared before exec, which does not return until the drag is over. A release arriving
    // afterwards then finds no armed press and cannot be taken for a click that reverts the
    // colour.
    m_pressed = false;
    drag->exec(Qt::CopyAction);
}

void VLColorShowLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed) {
        return;
    }
    m_pressed = false;
    // The release position decides, not the press position. Releasing on the upper half does
    // nothing.
    if (LowerHalf().contains(event->position().toPoint())) {
        emit colorReverted(m_initial);
    }
}

void VLColorShowLabel::dragEnterEvent(QDragEnterEvent* event) {
    // Mime data without a colour yields an invalid QColor, so this one test covers both a missing
    // and an unusable colour. Without the accept, Qt would not deliver the drop.
    if (event->mimeData()->colorData().value<QColor>().isValid()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void VLColorShowLabel::dragLeaveEvent(QDragLeaveEvent* /*event*/) {}

void VLColorShowLabel::dropEvent(QDropEvent* event) {
    const QColor color = event->mimeData()->colorData().value<QColor>();
    if (!color.isValid()) {
        event->ignore();
        return;
    }
    // Only the swatch's own copy changes here. The panel's m_current and its fields are untouched;
    // the drop is reported through colorDropped, and a receiver has to pass the colour on.
    m_current = VLColor::FromQColor(color);
    repaint();
    emit colorDropped(m_current.ToQColor().rgb());
    event->accept();
}

// Panel ------------------------------------------------------------------------------------------

VLColorShower::VLColorShower(QWidget* parent, const VLColor& initial)
    : QWidget(parent), m_current(initial.ToQColor()), m_dialog(parent) {
    IHostAdapter* host = Host();
    GeneralFilter* filter = GeneralFilter::Instance();
    const int kind = host != nullptr ? host->HostKind() : 1;
    // Decided before any field is built, because the CMYK columns and SetLabelTexts depend on it.
    // A non-null host implies that the filter instance exists, so filter needs no check of its
    // own.
    m_cmykShown = host != nullptr && kind != 1 && kind != 2 && filter->GetFilter() &&
                  filter->GetFilter()->ShowsCmykValues();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_swatch = new VLColorShowLabel(this, initial);
    m_swatch->setFixedSize(60, 60);
    layout->addWidget(m_swatch);
    connect(m_swatch, &VLColorShowLabel::colorReverted, this,
            &VLColorShower::setColorAndEmitColorChanged);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(grid->spacing(), grid->spacing(), grid->spacing(), grid->spacing());
    layout->addLayout(grid);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Rows 1-3 and 5-7: radio, label, field; a thin spacer row between the models.
    static constexpr int kRows[6] = {1, 2, 3, 5, 6, 7};
    for (int i = 0; i < 6; ++i) {
        // All six buttons share this widget as parent, so Qt makes them one exclusive group across
        // both colour models. The array index is also the component id that the pickers use.
        m_radios[i] = new QRadioButton(this);
        grid->addWidget(m_radios[i], kRows[i], 0, right);
        m_rowLabels[i] = new QLabel(this);
        grid->addWidget(m_rowLabels[i], kRows[i], 1, left);
    }
    // Checked before the toggled signals are connected, so construction announces no dominant
    // component. It matches m_dominant's initial 2.
    m_radios[2]->setChecked(true);
    m_hue = new VLColSpinBox(this);
    m_hue->setRange(0, 359);
    m_saturation = new VLPercentSpinBox(this, 255.0f);
    m_brightness = new VLPercentSpinBox(this, 255.0f);
    m_red = new VLColSpinBox(this);
    m_green = new VLColSpinBox(this);
    m_blue = new VLColSpinBox(this);
    // Same order as the radio buttons and labels, so index i is one component throughout its row.
    QWidget* fields[6] = {m_hue, m_saturation, m_brightness, m_red, m_green, m_blue};
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(fields[i], kRows[i], 2, left);
    }
    m_degreeLabel = new QLabel(this);
    grid->addWidget(m_degreeLabel, 1, 3, left);
    m_percentLabels[0] = new QLabel(this);
    grid->addWidget(m_percentLabels[0], 2, 3, left);
    m_percentLabels[1] = new QLabel(this);
    grid->addWidget(m_percentLabels[1], 3, 3, left);
    auto* spacer = new QLabel(this);
    spacer->setContentsMargins(0, 0, 0, 0);
    spacer->setMaximumHeight(1);
    grid->addWidget(spacer, 4, 1, left);
    m_hashLabel = new QLabel(this);
    grid->addWidget(m_hashLabel, 8, 0, right);
    m_hex = new QLineEdit(this);
    // 60 pixels, or what three pairs of the widest digits need in this font and style.
    m_hex->ensurePolished();
    m_hex->setMaximumWidth(
        std::max(60, m_hex->fontMetrics().horizontalAdvance(QStringLiteral("00 00 00")) + 24));
    m_hex->setMaxLength(8);
    m_hex->setValidator(new HexStringValidator(m_hex));
    // Only the first digit is required by this mask, the other five are optional, and the two
    // spaces are fixed separators. That makes eight characters, the maximum length set above.
    m_hex->setInputMask(QStringLiteral("Hh hh hh"));
    m_hex->setAlignment(left);
    grid->addWidget(m_hex, 8, 1, 1, 2, left);
    grid->setColumnMinimumWidth(4, 30);
    // When CMYK is not shown these pointers stay null, which is why every method using them checks
    // m_cmykShown first. New fields start at 0 percent, in agreement with m_cmyk's initial 255.
    if (m_cmykShown) {
        for (int i = 0; i < 4; ++i) {
            m_cmykLabels[i] = new QLabel(this);
            grid->addWidget(m_cmykLabels[i], i + 1, 6, right);
            m_cmykFields[i] = new VLPercentSpinBox(this, 255.0f);
            grid->addWidget(m_cmykFields[i], i + 1, 7, left);
            m_cmykPercentLabels[i] = new QLabel(this);
            grid->addWidget(m_cmykPercentLabels[i], i + 1, 8, left);
            connect(m_cmykFields[i], &QSpinBox::valueChanged, this, &VLColorShower::CMYKEdited);
        }
    }

    for (QSpinBox* field : {static_cast<QSpinBox*>(m_hue), static_cast<QSpinBox*>(m_saturation),
                            static_cast<QSpinBox*>(m_brightness)}) {
        connect(field, &QSpinBox::valueChanged, this, &VLColorShower::hsvEd);
    }
    for (QSpinBox* field : {m_red, m_green, m_blue}) {
        connect(field, &QSpinBox::valueChanged, this, &VLColorShower::rgbEd);
    }
    // textEdited reports typing only, not setText, so ShowHex cannot lead back into RawHexEdited.
    connect(m_hex, &QLineEdit::textEdited, this, &VLColorShower::RawHexEdited);
    connect(m_radios[0], &QRadioButton::toggled, this, &VLColorShower::HSV_H_Radio_Toggle);
    connect(m_radios[1], &QRadioButton::toggled, this, &VLColorShower::HSV_S_Radio_Toggle);
    connect(m_radios[2], &QRadioButton::toggled, this, &VLColorShower::HSV_V_Radio_Toggle);
    connect(m_radios[3], &QRadioButton::toggled, this, &VLColorShower::RGB_R_Radio_Toggle);
    connect(m_radios[4], &QRadioButton::toggled, this, &VLColorShower::RGB_G_Radio_Toggle);
    connect(m_radios[5], &QRadioButton::toggled, this, &VLColorShower::RGB_B_Radio_Toggle);
    // Needs all labels to exist. The number and hexadecimal fields are still unfilled at this
    // point; they take the colour from the first setColor or setColorValue call.
    SetLabelTexts();
    m_cmykSource = false;
}

QRadioButton* VLColorShower::RadioOf(int component) const {
    return component >= 0 && component < 6 ? m_radios[component] : nullptr;
}

void VLColorShower::SetLabelTexts() {
    // The dialog's texts are translated in its own context.
    static constexpr const char* kRows[6] = {"H:", "S:", "B:", "R:", "G:", "B:"};
    for (int i = 0; i < 6; ++i) {
        m_rowLabels[i]->setText(QCoreApplication::translate("VLColorDialog", kRows[i]));
    }
    m_degreeLabel->setText(QString(QChar(0x00B0)));
    const QString percent = QCoreApplication::translate("VLColorDialog", "%");
    m_percentLabels[0]->setText(percent);
    m_percentLabels[1]->setText(percent);
    m_hashLabel->setText(QCoreApplication::translate("VLColorDialog", "#"));
    if (m_cmykShown) {
        static constexpr const char* kCmyk[4] = {"C:", "M:", "Y:", "K:"};
        for (int i = 0; i < 4; ++i) {
            m_cmykLabels[i]->setText(QCoreApplication::translate("VLColorDialog", kCmyk[i]));
            m_cmykPercentLabels[i]->setText(percent);
        }
    }
}

void VLColorShower::UpdateSwatch() {
    m_swatch->SetCurrentColor(VLColor::FromQColor(m_current));
    // SetCurrentColor merely stores the colour. The repaint is immediate, so a visible swatch is
    // up to date before the handlers emit currentColorChanged.
    m_swatch->repaint();
}

void VLColorShower::ShowHsv() {
    // A grey has hue -1 in Qt, which the spin box raises to its minimum 0. Grey 128, 128, 128
    // therefore shows as 0, 0 and 50.
    ShowQuietly(m_hue, m_current.hsvHue());
    ShowQuietly(m_saturation, m_saturation->PercentOf(m_current.hsvSaturation()));
    ShowQuietly(m_brightness, m_brightness->PercentOf(m_current.value()));
}

void VLColorShower::ShowRgb() {
    ShowQuietly(m_red, m_current.red());
    ShowQuietly(m_green, m_current.green());
    ShowQuietly(m_blue, m_current.blue());
}

void VLColorShower::ShowHex() {
    const QSignalBlocker blocker(m_hex);
    // The alpha byte is masked off and the number padded to six digits so that each pair lands in
    // its own place in the input mask. Blue 128 must be written as 000080; a bare 80 would fill
    // the red pair.
    m_hex->setText(QStringLiteral("%1").arg(m_current.rgb() & 0xffffffu, 6, 16, QLatin1Char('0')));
}

void VLColorShower::ShowCmykValues() {
    if (!m_cmykShown) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // Turns the stored channel into ink before scaling: 255 gives 0 percent, 0 gives 100, and
        // 128 gives 127, shown as 50.
        ShowQuietly(m_cmykFields[i], m_cmykFields[i]->PercentOf(255.0 - m_cmyk[i]));
    }
}

void VLColorShower::ShowCmykFromHost() {
    if (!m_cmykShown) {
        return;
    }
    // Without a host m_cmyk keeps its previous values, and these are simply shown again.
    if (IHostAdapter* host = Host()) {
        const HostColor in{static_cast<std::uint16_t>(m_current.red()),
                           static_cast<std::uint16_t>(m_current.green()),
                           static_cast<std::uint16_t>(m_current.blue()), 255};
        HostColor out{0, 0, 0, 0};
        host->ConvertColor(VLColor::ModeRGB, in, VLColor::ModeCMYK, out);
        for (int i = 0; i < 4; ++i) {
            m_cmyk[i] = static_cast<float>(out[i]);
        }
    }
    ShowCmykValues();
}

void VLColorShower::setColor(const QColor& color) {
    // The colour may arrive in another specification such as HSV; from here on m_current is held
    // as RGB.
    m_current = color.toRgb();
    ShowHsv();
    ShowRgb();
    ShowHex();
    ShowCmykFromHost();
    m_cmykSource = false;
    UpdateSwatch();
}

void VLColorShower::setColorValue(const VLColor& color) {
    m_current = color.ToQColor();
    // A CMYK colour's own channels are kept as given, since converting its RGB form back could
    // yield different inks. They are stored and the flag is set even when the CMYK fields are
    // hidden.
    if (color.mode == VLColor::ModeCMYK) {
        for (int i = 0; i < 4; ++i) {
            m_cmyk[i] = static_cast<float>(color.channels[i]);
        }
        ShowCmykValues();
        m_cmykSource = true;
    } else {
        ShowCmykFromHost();
        m_cmykSource = false;
    }
    ShowHsv();
    ShowRgb();
    ShowHex();
    UpdateSwatch();
}

void VLColorShower::setColorAndEmitColorChanged(const VLColor& color) {
    setColorValue(color);
    emit currentColorChanged(m_current);
}

void VLColorShower::currentColorRequested() {
    emit currentColorChanged(m_current);
}

void VLColorShower::rgbEd() {
    m_current = QColor(m_red->value(), m_green->value(), m_blue->value());
    ShowHsv();
    ShowCmykFromHost();
    ShowHex();
    m_cmykSource = false;
    UpdateSwatch();
    emit currentColorChanged(m_current);
}

void VLColorShower::hsvEd() {
    // Percentages become components first: saturation 50 gives 127, brightness 100 gives 255. The
    // HSV fields are not refreshed from the result because RGB cannot hold them all: brightness 0
    // makes black, which has no hue or saturation, and a refresh would reset both fields to 0.
    m_current = QColor::fromHsv(m_hue->value(), m_saturation->ComponentOf(m_saturation->value()),
                                m_brightness->ComponentOf(m_brightness->value()))
                    .toRgb();
    ShowRgb();
    ShowCmykFromHost();
    ShowHex();
    m_cmykSource = false;
    UpdateSwatch();
    emit currentColorChanged(m_current);
}

void VLColorShower::CMYKEdited() {
    if (!m_cmykShown) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // The reverse of ShowCmykValues: 100 percent ink is stored as 0, and 50 percent gives 255
        // - 127 = 128.
        m_cmyk[i] =
            static_cast<float>(255 - m_cmykFields[i]->ComponentOf(m_cmykFields[i]->value()));
    }
    if (IHostAdapter* host = Host()) {
        HostColor in{};
        for (int i = 0; i < 4; ++i) {
            in[i] = static_cast<std::uint16_t>(std::trunc(m_cmyk[i]));
        }
        // Starts from the current colour, so a conversion that leaves out untouched also leaves
        // the colour unchanged.
        HostColor out{static_cast<std::uint16_t>(m_current.red()),
                      static_cast<std::uint16_t>(m_current.green()),
                      static_cast<std::uint16_t>(m_current.blue()), 255};
        host->ConvertColor(VLColor::ModeCMYK, in, VLColor::ModeRGB, out);
        m_current = QColor(ByteOf(out[0]), ByteOf(out[1]), ByteOf(out[2]));
    }
    ShowRgb();
    ShowHsv();
    ShowHex();
    m_cmykSource = true;
    UpdateSwatch();
    emit currentColorChanged(m_current);
}

void VLColorShower::RawHexEdited(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    bool ok = false;
    // Fewer than six digits are read as the low end of the number: "12 3" becomes 0x000123, so red
    // 0, green 1 and blue 35. Empty text does not parse, and the colour and other fields stay as
    // they were.
    const uint rgb = digits.toUInt(&ok, 16);
    m_cmykSource = false;
    if (!ok) {
        return;
    }
    m_current = QColor::fromRgb(rgb | 0xff000000u);
    // The hexadecimal field is left out of this refresh, because ShowHex would pad the text with
    // zeros while the user is still typing.
    ShowHsv();
    ShowRgb();
    ShowCmykFromHost();
    UpdateSwatch();
    emit currentColorChanged(m_current);
}

void VLColorShower::ToggleTo(bool on, int component) {
    // One change of radio button fires toggled twice, off for the old button and on for the new.
    // Only the second counts, so each change is announced once.
    if (!on) {
        return;
    }
    m_dominant = component;
    emit DominantColorComponentChanged(component);
}

void VLColorShower::HSV_H_Radio_Toggle(bool on) {
    ToggleTo(on, 0);
}
void VLColorShower::HSV_S_Radio_Toggle(bool on) {
    ToggleTo(on, 1);
}
void VLColorShower::HSV_V_Radio_Toggle(bool on) {
    ToggleTo(on, 2);
}
void VLColorShower::RGB_R_Radio_Toggle(bool on) {
    ToggleTo(on, 3);
}
void VLColorShower::RGB_G_Radio_Toggle(bool on) {
    ToggleTo(on, 4);
}
void VLColorShower::RGB_B_Radio_Toggle(bool on) {
    ToggleTo(on, 5);
}
