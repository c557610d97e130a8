/*
 * Edits a tone curve per channel through a canvas, four level sliders, two number boxes and three
 * eyedroppers, which share one curve object. A change made in the control goes into that object
 * and out as the channel's text through ReportChannel; values from outside arrive by
 * SetValueWithKey and are not reported back from there. UpdateSlidersFromValues then reads the
 * current channel's levels from the curve. Changes to the whole curve report the four channels
 * first and then one undo step. Channel 0 is RGB or gray, 1 to 3 are red, green and blue, in the
 * order of keys.
 */
#include "controls/ToneCurveControl.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "app/ScreenMetrics.h"
#include "controls/ColorPickButton.h"
#include "controls/ControlText.h"
#include "controls/CurveCanvas.h"
#include "controls/CurveFile.h"
#include "controls/DynamicColorControl.h"
#include "controls/SliderControl.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/VLColor.h"
#include "system/UserPrompt.h"

namespace {

// Sub-key order of the sliders and the levels they set.
constexpr ToneCurveLevel kSliderLevels[4] = {LevelContrast, LevelShadows, LevelMidtones,
                                             LevelHighlights};

// One dialog function shared by the controls of the program; while it is empty, AskFileName uses
// Qt's own file dialogs.
ToneCurveControl::FileNameDialog& InstalledDialog() {
    static ToneCurveControl::FileNameDialog dialog;
    return dialog;
}

QString AskFileName(bool save, const QString& title, const QString& proposed,
                    const QString& filter) {
    if (InstalledDialog())
        return InstalledDialog()(save, title, proposed, filter);
    return save ? QFileDialog::getSaveFileName(nullptr, title, proposed, filter)
                : QFileDialog::getOpenFileName(nullptr, title, QString(), filter);
}

void ShowFileError(const QString& text) {
    GeneralFilter* context = GeneralFilter::Instance();
    const QString title =
        context && context->GetFilter() ? context->GetFilter()->FilterName() : QString();
    ShowPromptMessage(UserPrompt::Icon::kCritical, title, text, UserPrompt::Owner::kActiveWindow);
}

// Matches exactly Ctrl+Z and Ctrl+Y: with Shift held as well, or on auto-repeat, the key goes its
// usual way, so holding it down forwards one request.
bool IsUndoRedo(const QKeyEvent* key) {
    return !key->isAutoRepeat() && key->modifiers() == Qt::ControlModifier &&
           (key->key() == Qt::Key_Z || key->key() == Qt::Key_Y);
}

}  // namespace

DoubleLineEdit::DoubleLineEdit(QWidget* parent) : QLineEdit(parent) {}

bool DoubleLineEdit::event(QEvent* event) {
    // Let undo and redo reach keyPressEvent instead of the field's own undo.
    if (event->type() == QEvent::ShortcutOverride && IsUndoRedo(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void DoubleLineEdit::keyPressEvent(QKeyEvent* event) {
    QWidget* spinBox = parentWidget();
    if (IsUndoRedo(event) && spinBox && spinBox->parentWidget()) {
        // Sent past the spin box to its parent, from where an ignored key travels on up. Accepting
        // afterwards ends the original delivery whatever the receiver did, so the key is not
        // handled twice.
        QApplication::sendEvent(spinBox->parentWidget(), event);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

DoubleSpinBox::DoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setLineEdit(new DoubleLineEdit(this));
    setFocusPolicy(Qt::StrongFocus);
}

// With the default single step of 1, Shift makes an arrow key move the value by 10 and Page Up by
// 100, which the range then limits.
void DoubleSpinBox::stepBy(int steps) {
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
        steps *= 10;
    QDoubleSpinBox::stepBy(steps);
}

void DoubleSpinBox::focusOutEvent(QFocusEvent* event) {
    lineEdit()->deselect();
    QDoubleSpinBox::focusOutEvent(event);
}

void DoubleSpinBox::mouseReleaseEvent(QMouseEvent* event) {
    QDoubleSpinBox::mouseReleaseEvent(event);
    // buttons() no longer holds the released button, so this fires once the left one is up:
    // holding an arrow gives many values but one undo step, as editingFinished leads to
    // SendUndoStep.
    if (!(event->buttons() & Qt::LeftButton))
        emit editingFinished();
}

void DoubleSpinBox::keyPressEvent(QKeyEvent* event) {
    QDoubleSpinBox::keyPressEvent(event);
}

void DoubleSpinBox::keyReleaseEvent(QKeyEvent* event) {
    QDoubleSpinBox::keyReleaseEvent(event);
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Auto-repeat sends releases too; skipping them leaves one undo step for a key held
            // down.
            if (!event->isAutoRepeat())
                emit editingFinished();
            break;
        default:
            break;
    }
}

void DoubleSpinBox::wheelEvent(QWheelEvent* event) {
    // Left to the parent, so scrolling with the pointer over the box does not change the curve.
    event->ignore();
}

void ChannelItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QItemDelegate::paint(painter, option, index);
    // Row 0 is labelled Ctrl+2 and row 3 Ctrl+5, drawn on top of the finished item.
    const QString shortcut = tr("Ctrl+%1").arg(index.row() + 2);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(option.rect.translated(-2, 0), Qt::AlignRight | Qt::AlignTop, shortcut);
    painter->restore();
}

void ToneCurveControl::SetFileNameDialog(FileNameDialog dialog) {
    InstalledDialog() = std::move(dialog);
}

ToneCurveControl::ToneCurveControl(QWidget*, bool grayscale)
    : keys{Key::CErg, Key::CEre, Key::CEgr, Key::CEbl}, grayscale(grayscale) {
    curve.Reset(-1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addSpacing(3);
    const QString channelTip = tr("Channel the tone controls will affect");
    auto* channelLabel = new QLabel(tr("Channel:"));
    channelLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The same gap before the list as the slider labels keep before their sliders.
    channelLabel->setContentsMargins(0, 0, ScreenDpiScale(6), 0);
    channelLabel->setToolTip(channelTip);
    channelBox = new QComboBox;
    channelBox->setMinimumWidth(90);
    channelBox->setToolTip(channelTip);
    if (grayscale) {
        channelBox->addItem(tr("Gray"));
    } else {
        channelBox->addItems({tr("RGB"), tr("Red"), tr("Green"), tr("Blue")});
        channelBox->setItemDelegate(new ChannelItemDelegate(channelBox));
    }
    top->addWidget(channelLabel);
    top->addWidget(channelBox);
    top->addStretch();
    const struct {
        int which;
        const char* icon;
        const char* tip;
    } droppers[3] = {
        {-1, ":/icons/eyedropper_black_16_normal.png",
         QT_TR_NOOP("Click to select a point in the preview window that will become pure black")},
        {0, ":/icons/eyedropper_gray_16_normal.png",
         QT_TR_NOOP("Click to select a point in the preview window that will become neutral "
                    "gray")},
        {1, ":/icons/eyedropper_white_16_normal.png",
         QT_TR_NOOP("Click to select a point in the preview window that will become pure white")},
    };
    for (const auto& dropper : droppers) {
        auto* button = new ColorPickButton(this, dropper.which);
        button->setIcon(QIcon(QString::fromLatin1(dropper.icon)));
        button->setToolTip(tr(dropper.tip));
        // Shifts -1, 0, 1 to the places 0, 1, 2; place 1 is thus the gray dropper, which a
        // grayscale control disables below.
        eyedroppers[dropper.which + 1] = button;
        top->addWidget(button);
        connect(button, &ColorPickButton::colorSelected, this, &ToneCurveControl::setColor);
        connect(button, &ColorPickButton::ChangeShowOriginal, this,
                &ToneCurveControl::onChangeShowOriginal);
    }
    if (grayscale)
        eyedroppers[1]->setEnabled(false);
    top->addSpacing(3);
    layout->addLayout(top);
    // Connected after the entries are added: the first one added changes the index from -1 to 0,
    // and the slot uses the canvas and sliders, which are made further down.
    connect(channelBox, &QComboBox::currentIndexChanged, this,
            &ToneCurveControl::currentChannelChanged);

    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    canvas = new CurveCanvas(kExtent, grayscale);
    canvas->setFixedSize(kExtent + 4, kExtent + 4);
    // The canvas gets a pointer to this control's own curve, not a separate one, so methods here
    // that change the curve call update() on the canvas afterwards.
    canvas->SetCurve(&curve);
    outputBar = new CanvasBar;
    inputBar = new CanvasBar;
    outputBar->setMinimumSize(7, canvas->height());
    inputBar->setMinimumSize(canvas->width(), 7);
    outputBar->setToolTip(
        tr("Displays the output brightness range; click to flip the orientation"));
    inputBar->setToolTip(tr("Displays the input brightness range; click to flip the orientation"));
    grid->addWidget(outputBar, 0, 0, Qt::AlignRight);
    grid->addWidget(canvas, 0, 1);
    grid->addWidget(inputBar, 1, 1);

    const QString inputTip = tr("The input value for the selected control point on the curve");
    const QString outputTip = tr("The output value for the selected control point on the curve");
    auto* boxes = new QHBoxLayout;
    boxes->setContentsMargins(0, 3, 0, 0);
    auto* inputLabel = new QLabel(tr("Input:"));
    auto* outputLabel = new QLabel(tr("Output:"));
    inputBox = new DoubleSpinBox;
    outputBox = new DoubleSpinBox;
    inputLabel->setToolTip(inputTip);
    inputBox->setToolTip(inputTip);
    outputLabel->setToolTip(outputTip);
    outputBox->setToolTip(outputTip);
    for (DoubleSpinBox* box : {inputBox, outputBox}) {
        // Percent from 0 to 100; -1 stands for no point and, being the minimum, shows as the blank
        // special text.
        box->setRange(-1.0, 100.0);
        box->setDecimals(2);
        box->setSpecialValueText(QStringLiteral("   "));
    }
    boxes->addWidget(inputLabel);
    boxes->addWidget(inputBox);
    boxes->addSpacing(20);
    boxes->addWidget(outputLabel);
    boxes->addWidget(outputBox);
    grid->addLayout(boxes, 2, 1);
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addLayout(grid);
    centred->addStretch();
    layout->addLayout(centred);

    for (CanvasBar* bar : {outputBar, inputBar}) {
        connect(bar, &CanvasBar::clicked, this, [this] {
            outputBar->update();
            inputBar->update();
            canvas->update();
        });
    }

    const QStringList labels = {tr("Contrast"), tr("Shadows"), tr("Midtones"), tr("Highlights")};
    const QStringList tips = {
        tr("Increases or decreases the contrast of the image at the expense of detail in "
           "highlights and shadows"),
        tr("Brightens or darkens only the shadows"),
        tr("Brightens or darkens strongest in the midtones"),
        tr("Brightens or darkens only the highlights")};
    const int labelWidth = FontTextWidth(labels);
    for (int sub = 0; sub < 4; ++sub) {
        // The index is both the slider's key and its place in kSliderLevels, so labels, tips and
        // levels must keep one order.
        sliders[sub] = new IntSliderControl(sub, labels[sub], tips[sub], -100, 100, labelWidth);
        layout->addWidget(sliders[sub]);
        connect(sliders[sub], &ParameterControl::ValueChanged, this,
                &ToneCurveControl::sliderChanged);
        connect(sliders[sub], &IntSliderControl::AddUndoStep, this,
                &ToneCurveControl::SendUndoStep);
    }

    // valueChanged also fires when code sets a new value, so the setValue calls in this class
    // reach the canvas too. The undo step waits for editingFinished.
    connect(inputBox, &QDoubleSpinBox::valueChanged, canvas, &CurveCanvas::changeInput);
    connect(outputBox, &QDoubleSpinBox::valueChanged, canvas, &CurveCanvas::changeOutput);
    connect(inputBox, &QDoubleSpinBox::editingFinished, this, &ToneCurveControl::SendUndoStep);
    connect(outputBox, &QDoubleSpinBox::editingFinished, this, &ToneCurveControl::SendUndoStep);
    connect(canvas, &CurveCanvas::curveChanged, this, &ToneCurveControl::sendNewCurve);
    connect(canvas, &CurveCanvas::AddUndoStep, this, &ToneCurveControl::SendUndoStep);
    connect(canvas, &CurveCanvas::mouseMoved, this, &ToneCurveControl::OnmouseMoved);
    UpdateSlidersFromValues();
}

void ToneCurveControl::ReportChannel(int channel) {
    ToneCurveRecord record;
    curve.ExportPoints(record);
    emit ValueChanged(keys[channel], ToneCurve::FormatChannel(record, channel));
}

void ToneCurveControl::sendNewCurve() {
    ReportChannel(currentChannel);
    UpdateSlidersFromValues();
}

void ToneCurveControl::SendUndoStep() {
    emit AddUndoStep();
}

void ToneCurveControl::SetValueWithKey(int key, const QVariant& value) {
    const int channel = int(keys.indexOf(key));
    if (channel < 0)
        return;
    // Starts from the present points, so the text has to fill just one channel of the record; the
    // curve is then reset and refilled for that channel alone.
    ToneCurveRecord record;
    curve.ExportPoints(record);
    // A text the parser refuses carries no data: the channel stays as it was.
    if (!ParseChannelText(record, channel, value.toString()))
        return;
    curve.Reset(channel);
    curve.ImportPoints(record, channel);
    canvas->update();
    if (channel == currentChannel)
        UpdateSlidersFromValues();
}

// An index of -1 means the list has no current entry; choosing 0 emits the signal again and comes
// back here with a channel that exists.
void ToneCurveControl::currentChannelChanged(int index) {
    if (index == -1) {
        channelBox->setCurrentIndex(0);
        return;
    }
    currentChannel = index;
    canvas->SetCurrentChannel(index);
    canvas->update();
    UpdateSlidersFromValues();
}

// A grayscale control has one entry, so channels 1 to 3 are ignored there. The direct call covers
// a list that already stands on the channel and so emits no signal.
void ToneCurveControl::SelectChannel(int channel) {
    if (channel >= channelBox->count())
        return;
    channelBox->setCurrentIndex(channel);
    currentChannelChanged(channel);
}

void ToneCurveControl::setRGBChannel() {
    SelectChannel(0);
}
void ToneCurveControl::setRedChannel() {
    SelectChannel(1);
}
void ToneCurveControl::setGreenChannel() {
    SelectChannel(2);
}
void ToneCurveControl::setBlueChannel() {
    SelectChannel(3);
}

void ToneCurveControl::UpdateSlidersFromValues() {
    for (int sub = 0; sub < 4; ++sub) {
        const float level = curve.Level(currentChannel, kSliderLevels[sub]);
        // Levels become whole slider steps with halves rounded up: 0.254 gives 25, 0.125 gives 13
        // and -0.125 gives -12. The slot is called by its name, so a renamed one fails at run
        // time, not when compiling.
        QMetaObject::invokeMethod(sliders[sub], "SetValueWithKey", Qt::DirectConnection,
                                  Q_ARG(int, sub),
                                  Q_ARG(QVariant, int(std::floor(level * 100.0f + 0.5f))));
    }
    // Without a selected point the boxes go blank and stay disabled until OnmouseMoved enables
    // them.
    if (curve.SelectedInput(currentChannel) == -1.0f) {
        for (DoubleSpinBox* box : {inputBox, outputBox}) {
            box->setValue(-1.0);
            box->setEnabled(false);
        }
    }
}

// A slider at 35 sets the level 0.35. The four levels are read back afterwards, so the sliders
// show what the curve holds rather than what was asked for.
void ToneCurveControl::sliderChanged(int subKey, QVariant value) {
    if (subKey < 0 || subKey > 3)
        return;
    curve.SetLevel(currentChannel, kSliderLevels[subKey], float(value.toInt()) / 100.0f);
    canvas->update();
    ReportChannel(currentChannel);
    UpdateSlidersFromValues();
}

// Coordinates are fractions, so 0.5 shows as 50, and an invalid point blanks the boxes. While the
// pointer merely hovers the boxes are for display and disabled.
void ToneCurveControl::OnmouseMoved(float x, float y, bool valid, bool hovering) {
    inputBox->setValue(x * 100.0);
    outputBox->setValue(y * 100.0);
    if (!valid) {
        inputBox->setValue(-1.0);
        outputBox->setValue(-1.0);
    }
    inputBox->setEnabled(!hovering);
    outputBox->setEnabled(!hovering);
}

// Takes -1 for black, 0 for gray and 1 for white. A picked colour is not tied to the current
// channel, so the four channels are reported before the one undo step.
void ToneCurveControl::setColor(int which, QRgb rgb) {
    const VLColor color = VLColor::FromRgb8(qRed(rgb), qGreen(rgb), qBlue(rgb));
    if (which == -1)
        curve.SetBlackPoint(color, grayscale);
    else if (which == 0)
        curve.SetGrayPoint(color);
    else if (which == 1)
        curve.SetWhitePoint(color, grayscale);
    for (int channel = 0; channel < kToneCurveChannels; ++channel)
        ReportChannel(channel);
    canvas->update();
    emit AddUndoStep();
}

// The undo step has to follow the four reports; sent earlier, it would come before the values it
// belongs to.
void ToneCurveControl::Reset() {
    curve.Reset(-1);
    for (int channel = 0; channel < kToneCurveChannels; ++channel)
        ReportChannel(channel);
    canvas->update();
    UpdateSlidersFromValues();
    emit AddUndoStep();
}

void ToneCurveControl::Save() {
    ToneCurveRecord record;
    curve.ExportPoints(record);
    // Built before the dialog opens, so the file gets the curve as it was when saving began.
    const QByteArray text = CurveFileText(record);
    const QString chosen = AskFileName(true, tr("Save As"), QStringLiteral("curve.f1c"),
                                       tr("Curve ") + QStringLiteral("(*.f1c)"));
    if (chosen.isEmpty())
        return;
    if (WriteCurveFile(CurveFileName(chosen), text) != CurveFileResult::kOk)
        ShowFileError(tr("The file could not be written"));
}

// The curve stays untouched until the file has been read with kOk, so a cancelled dialog or a
// failed read changes and reports nothing. Results other than kOk and kCannotOpen are shown as a
// parse error.
void ToneCurveControl::Load() {
    const QString chosen =
        AskFileName(false, tr("Open"), QString(), tr("Curve ") + QStringLiteral("(*.f1c)"));
    if (chosen.isEmpty())
        return;
    ToneCurveRecord record;
    curve.ExportPoints(record);
    switch (ReadCurveFile(chosen, record)) {
        case CurveFileResult::kOk:
            break;
        case CurveFileResult::kCannotOpen:
            ShowFileError(tr("The file could not be opened"));
            return;
        default:
            ShowFileError(tr("Error while parsing XML"));
            return;
    }
    curve.Reset(-1);
    curve.ImportPoints(record, -1);
    canvas->update();
    UpdateSlidersFromValues();
    for (int channel = 0; channel < kToneCurveChannels; ++channel)
        ReportChannel(channel);
    emit AddUndoStep();
}

void ToneCurveControl::onChangeShowOriginal(bool on) {
    emit ChangeShowOriginal(on);
}
