#pragma once
// The two pickers of the colour dialog. One component is dominant: the strip
// (VLColorLuminancePicker) shows it alone, 255 at the top to 0 at the bottom, and the field
// (VLColorPicker) shows the other two components of the same model across its width and height,
// the dominant one held at the strip's value. Hue on the strip runs 0..255 and is carried to the
// field in degrees; a hue carried as a non-dominant value is in degrees 0..360, every other
// component 0..255.
//
// Components outside 0..5 (a hand-edited preference) have no pair: the pickers keep theirs,
// paint black and emit an invalid colour; the dialog never passes them.

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QWidget>
#include <optional>

enum DominantComponentId : int {
    kComponentHue = 0,
    kComponentSaturation = 1,
    kComponentValue = 2,
    kComponentRed = 3,
    kComponentGreen = 4,
    kComponentBlue = 5,
    kComponentLabL = 6,
    kComponentLabA = 7,
    kComponentLabB = 8,
};

struct VLColorComponentValue {
    int component = 0;
    float value = 0.0f;
};
Q_DECLARE_METATYPE(VLColorComponentValue)

// floor(v * 360 / 255 + 0.5): the strip's 0..255 hue in degrees (255 gives 360).
int StripHueToDegrees(int value);
// The strip's 0..255 hue of a colour (0 for a grey).
int StripHueOf(const QColor& color);
// The two non-dominant components of a dominant one; false for ids without a pair.
bool NonDominantPair(int dominant, int& first, int& second);

class VLColorLuminancePicker : public QWidget {
    Q_OBJECT

public:
    explicit VLColorLuminancePicker(QWidget* parent = nullptr);

    int DominantValue() const { return m_dominantValue; }
    VLColorComponentValue First() const { return m_first; }
    VLColorComponentValue Second() const { return m_second; }
    int DominantComponent() const { return m_dominant; }
    // The colour of the strip's state.
    QColor StateColor() const;

signals:
    void newColor(const QColor& color);
    void newDominantValue(int value);
    void needCurrentColor();

public slots:
    void setDominantColorComponent(int component);
    void setDominantValue(int value);
    void setNonDominantComponentValues(VLColorComponentValue first, VLColorComponentValue second);
    void setCurrentColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void MouseAt(int y);
    // The value of widget row y (clamped to 0..255).
    int ValueOfRow(int y) const;
    QColor ColorWithValue(int value) const;
    void DropImage();

    int m_dominantValue = 100;
    VLColorComponentValue m_first{0, 100.0f};
    VLColorComponentValue m_second{1, 100.0f};
    std::optional<QPixmap> m_image;
    int m_dominant = kComponentValue;
};

class VLColorPicker : public QFrame {
    Q_OBJECT

public:
    explicit VLColorPicker(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    int DominantValue() const { return m_dominantValue; }
    VLColorComponentValue First() const { return m_first; }
    VLColorComponentValue Second() const { return m_second; }
    int DominantComponent() const { return m_dominant; }

    // Builds the w x h field image for the current state.
    QImage BuildImage(int w, int h) const;

signals:
    void newNonDominantValues(VLColorComponentValue first, VLColorComponentValue second);
    void needCurrentColor();

public slots:
    void setDominantColorComponent(int component);
    void setDominantValue(int value);
    void setCurrentColor(const QColor& color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool FirstIsHue() const;
    void DropImage();

    std::optional<QPixmap> m_image;
    int m_dominantValue = 100;
    VLColorComponentValue m_first{0, 0.0f};
    VLColorComponentValue m_second{1, 0.0f};
    int m_dominant = kComponentValue;
};
