#pragma once
// The value panel of the colour dialog: the current colour above the initial one in a swatch, and
// number fields for hue, saturation and brightness, red, green and blue, CMYK (only as the image
// editor's server, where the editor converts colours) and the hexadecimal text. An edit in any
// field changes the current colour, updates the other fields and announces the colour to the
// pickers (currentColorChanged); setColor, the pickers' way in, announces nothing, so no picker
// hears its own result back. The radio buttons choose the pickers' dominant component.
//
// The CMYK-source flag is set while the current colour was given in CMYK (the CMYK fields or a
// CMYK colour); the dialog then returns CMYK. CMYK channels follow the image source: 0..255,
// 255 = no ink; the fields show ink percentages.
//
// Every programmatic field update blocks that field's signals and restores its previous state.

#include <QColor>
#include <QFrame>
#include <QLineEdit>
#include <QPoint>
#include <QRadioButton>
#include <QSpinBox>
#include <QValidator>
#include <array>

#include "model/VLColor.h"

class QLabel;

class VLColSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit VLColSpinBox(QWidget* parent = nullptr);
};

class VLPercentSpinBox : public QSpinBox {
    Q_OBJECT

public:
    VLPercentSpinBox(QWidget* parent, float fullScale);

    float FullScale() const { return m_fullScale; }
    // A component 0..full scale as the percent shown: floor(c * 100 / scale + 0.5).
    int PercentOf(double component) const;
    // The percent shown as a component: trunc(p * scale / 100).
    int ComponentOf(int percent) const;

private:
    float m_fullScale;
};

class HexStringValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString& text, int& position) const override;
};

class VLColorShowLabel : public QFrame {
    Q_OBJECT

public:
    VLColorShowLabel(QWidget* parent, const VLColor& color);

    const VLColor& CurrentColor() const { return m_current; }
    void SetCurrentColor(const VLColor& color) { m_current = color; }
    const VLColor& InitialColor() const { return m_initial; }

signals:
    void colorDropped(QRgb color);
    void colorReverted(const VLColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QRect LowerHalf() const;

    VLColor m_current;
    VLColor m_initial;
    bool m_pressed = false;
    QPoint m_pressPosition;
};

class VLColorShower : public QWidget {
    Q_OBJECT

public:
    VLColorShower(QWidget* parent, const VLColor& initial);

    // Shows a colour without announcing it.
    void setColorValue(const VLColor& color);
    void SetLabelTexts();

    QColor CurrentColor() const { return m_current; }
    const std::array<float, 4>& CmykValues() const { return m_cmyk; }
    bool CmykSource() const { return m_cmykSource; }
    bool CmykShown() const { return m_cmykShown; }
    int DominantComponent() const { return m_dominant; }
    void SetDominantComponent(int component) { m_dominant = component; }
    VLColor InitialColor() const { return m_swatch->InitialColor(); }
    // The radio button of a component 0..5; null for others.
    QRadioButton* RadioOf(int component) const;
    void EmitDominantColorComponentChanged() { emit DominantColorComponentChanged(m_dominant); }
    VLColorShowLabel* Swatch() const { return m_swatch; }

signals:
    void currentColorChanged(const QColor& color);
    void DominantColorComponentChanged(int component);

public slots:
    void setColor(const QColor& color);
    void setColorAndEmitColorChanged(const VLColor& color);
    void currentColorRequested();

private slots:
    void rgbEd();
    void hsvEd();
    void CMYKEdited();
    void RawHexEdited(const QString& text);
    void HSV_H_Radio_Toggle(bool on);
    void HSV_S_Radio_Toggle(bool on);
    void HSV_V_Radio_Toggle(bool on);
    void RGB_R_Radio_Toggle(bool on);
    void RGB_G_Radio_Toggle(bool on);
    void RGB_B_Radio_Toggle(bool on);

private:
    void ToggleTo(bool on, int component);
    void ShowHsv();
    void ShowRgb();
    void ShowHex();
    void ShowCmykValues();
    void ShowCmykFromHost();
    void UpdateSwatch();

    std::array<float, 4> m_cmyk{255.0f, 255.0f, 255.0f, 255.0f};
    QColor m_current;
    std::array<QLabel*, 6> m_rowLabels{};
    QLabel* m_hashLabel = nullptr;
    std::array<QLabel*, 4> m_cmykLabels{};
    QLabel* m_degreeLabel = nullptr;
    std::array<QLabel*, 2> m_percentLabels{};
    std::array<QLabel*, 4> m_cmykPercentLabels{};
    VLColSpinBox* m_hue = nullptr;
    VLPercentSpinBox* m_saturation = nullptr;
    VLPercentSpinBox* m_brightness = nullptr;
    VLColSpinBox* m_red = nullptr;
    VLColSpinBox* m_green = nullptr;
    VLColSpinBox* m_blue = nullptr;
    QLineEdit* m_hex = nullptr;
    std::array<VLPercentSpinBox*, 4> m_cmykFields{};
    std::array<QRadioButton*, 6> m_radios{};
    VLColorShowLabel* m_swatch = nullptr;
    bool m_cmykSource = false;
    QWidget* m_dialog;
    bool m_cmykShown = false;
    int m_dominant = 2;
};
