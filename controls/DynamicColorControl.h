#pragma once
// The hue control of a colour parameter (the film's filter colour, the split-toning inks):
// a hue slider whose track shows every hue at the colour's own saturation and value, and a colour
// bar that opens the toolkit's colour dialog. Moving the hue keeps saturation and value. The
// value is the colour's VLColor text.
//
// While the bar's dialog is open every colour it shows is reported (ValueChanged); OK adds one undo
// step, Cancel reports the colour the dialog started from and adds none. ColorDialogOpen() is set
// meanwhile, so the window can hold back work that would compete with the dialog.

#include <QColor>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QSpacerItem>

#include "controls/AlignedRow.h"
#include "controls/CustomSlider.h"
#include "controls/ParameterControl.h"

// True while a colour bar's dialog is open (GUI thread only).
bool ColorDialogOpen();
void SetColorDialogOpen(bool open);

class HueSlider : public CustomSlider {
    Q_OBJECT

public:
    explicit HueSlider(QWidget* parent = nullptr);

    // Saturation and value 0..255 of the hues on the track.
    void SetSaturationAndValue(int saturation, int value);
    void RedrawTrack();
    const QImage& Track() const { return m_track; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_track;
    int m_saturation = 255;
    int m_value = 255;
};

class ColorBar : public QWidget {
    Q_OBJECT

public:
    explicit ColorBar(QWidget* parent = nullptr);

    QColor Color() const { return m_color; }
    void SetColor(const QColor& color) { m_color = color; }

signals:
    void colorChanged(const QColor& color, bool accepted);

public slots:
    void currentColorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_color;
    bool m_pressed = false;
    bool m_dialogOpen = false;
};

class DynamicColorControl : public ParameterControl, public AlignedRow {
    Q_OBJECT

public:
    DynamicColorControl(int key, const QString& label, const QString& toolTip, int labelWidth);

    QVector<int> Keys() const override { return {m_key}; }

    // The label column (0 when the label stands above) and the colour bar, which sits at the
    // right end of its column (AlignedRow).
    int LabelColumnWidth() const override;
    void SetLabelColumnWidth(int width) override;
    int ValueColumnWidth() const override;
    void SetValueColumnWidth(int width) override;

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    void colorInDialogChanged(const QColor& color, bool accepted);
    void hueChanged(int hue);
    void SendUndoStep();

private:
    int m_key;
    QLabel* m_label;
    ColorBar* m_colorBar;
    HueSlider* m_hueSlider;
    bool m_labelInColumn = false;
    // Room left of the colour bar, so that the bar ends where the column does.
    QSpacerItem* m_valueSpace = nullptr;
    QHBoxLayout* m_row = nullptr;
};
