#pragma once
// ToneCurveControl: the tone-curve editor for CErg, CEre, CEgr and CEbl (one curve channel
// each, in channel order, also in the grayscale form). It combines the channel chooser, the
// curve canvas with its brightness bars, input and output boxes for the selected point, the
// black, gray and white eyedroppers and the four level sliders (sub-keys 0 contrast,
// 1 shadows, 2 midtones, 3 highlights; -100..100 = level x 100), and reads and writes curve
// files.
//
// Every change reports the changed channel's text (ValueChanged); pushed texts are shown and
// never reported back. A pushed text the parser refuses leaves its channel as it was. The
// control sets the levels; the curve derives its bend shapes from them.
//
// The boxes show blanks for -1 and feed every value they show back into the selected point,
// so a dragged point ends on their two-decimal grid. GUI thread only.

#include <QDoubleSpinBox>
#include <QItemDelegate>
#include <QLineEdit>
#include <QRgb>
#include <functional>

#include "controls/ParameterControl.h"
#include "model/ToneCurve.h"

class CanvasBar;
class ColorPickButton;
class CurveCanvas;
class IntSliderControl;
class QComboBox;

// The edit field of DoubleSpinBox: undo and redo keys go to the window, not to the field.
class DoubleLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DoubleLineEdit(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A spin box that completes an edit on arrow clicks and key releases, steps by ten with Shift
// and leaves the wheel to the surrounding pane.
class DoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit DoubleSpinBox(QWidget* parent = nullptr);
    void stepBy(int steps) override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// Paints the channel list's items with their shortcut at the right.
class ChannelItemDelegate : public QItemDelegate {
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class ToneCurveControl : public ParameterControl {
    Q_OBJECT
public:
    static constexpr int kExtent = 230;

    // The parent is not used: the window places the control.
    ToneCurveControl(QWidget* parent, bool grayscale);

    QVector<int> Keys() const override { return keys; }

    // Asks for a curve file name: (save, title, proposed name, filter) → path, empty when
    // cancelled. Tests install their own; an empty function restores the toolkit's dialogs.
    using FileNameDialog =
        std::function<QString(bool save, const QString&, const QString&, const QString&)>;
    static void SetFileNameDialog(FileNameDialog dialog);

    ToneCurve& Curve() { return curve; }
    CurveCanvas* Canvas() const { return canvas; }
    QComboBox* ChannelBox() const { return channelBox; }
    DoubleSpinBox* InputBox() const { return inputBox; }
    DoubleSpinBox* OutputBox() const { return outputBox; }
    IntSliderControl* LevelSlider(int subKey) const { return sliders[subKey]; }
    ColorPickButton* Eyedropper(int which) const { return eyedroppers[which + 1]; }
    int CurrentChannel() const { return currentChannel; }

signals:
    void ChangeShowOriginal(bool on);

public slots:
    void currentChannelChanged(int index);
    void OnmouseMoved(float x, float y, bool valid, bool hovering);
    void SetValueWithKey(int key, const QVariant& value) override;
    void UpdateSlidersFromValues();
    void SendUndoStep();
    void setRGBChannel();
    void setRedChannel();
    void setGreenChannel();
    void setBlueChannel();
    void sendNewCurve();
    void sliderChanged(int subKey, QVariant value);
    void Save();
    void Load();
    void Reset();
    void setColor(int which, QRgb rgb);
    void onChangeShowOriginal(bool on);

private:
    void ReportChannel(int channel);
    void SelectChannel(int channel);

    QVector<int> keys;
    ToneCurve curve;
    bool grayscale;
    int currentChannel = 0;
    QComboBox* channelBox = nullptr;
    CurveCanvas* canvas = nullptr;
    CanvasBar* outputBar = nullptr;
    CanvasBar* inputBar = nullptr;
    DoubleSpinBox* inputBox = nullptr;
    DoubleSpinBox* outputBox = nullptr;
    ColorPickButton* eyedroppers[3] = {};
    IntSliderControl* sliders[4] = {};
};
