#pragma once
// VignetteCenterControl: a label and a CenterPickButton that set a point of the image (the
// vignette centre VGce, the protect location TLcp) by pointing at the preview.
//
// A click on the button sets "0.5 0.5" at once (no undo step) and starts picking: the cursor
// becomes a cross, every mouse press and move of the application is swallowed, and each move
// over the preview sends the point under it. The release fixes the point with one undo step
// over the preview, the middle over the button itself, and nothing more anywhere else.
//
// Values are "x y" as fractions of the preview scene's width and height ('g' format, six
// significant digits); points up to a third of the image's size outside it are accepted and
// not clamped. GUI thread only.

#include <QPoint>
#include <QToolButton>

#include "controls/ParameterControl.h"

class CenterPickButton : public QToolButton {
    Q_OBJECT
public:
    explicit CenterPickButton(QWidget* parent = nullptr);
    bool IsPicking() const { return picking; }

signals:
    void positionSelected(QPoint global, bool final);
    void resetToDefaultPosition(bool final);
    void ChangeShowOriginal(bool on);
    void SaveLastValue();
    void RestoreLastValue();

public slots:
    void GetPosition();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetNormalIcon();

    bool picking = false;
};

class VignetteCenterControl : public ParameterControl {
    Q_OBJECT
public:
    // The window gives the preview through PreviewSceneSource; a label width of 0 leaves the
    // label's width free.
    VignetteCenterControl(int key, QWidget* window, const QString& label, const QString& toolTip,
                          int labelWidth);

    QVector<int> Keys() const override { return {key}; }
    CenterPickButton* Button() const { return button; }

signals:
    void ChangeShowOriginal(bool on);

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    void saveLastValue();
    void restoreLastValue();
    void setDefaultPosition(bool final);
    void setPosition(QPoint global, bool final);
    void onChangeShowOriginal(bool on);

private:
    QWidget* window;
    int key;
    CenterPickButton* button = nullptr;
    float positionX = 0.5f;
    float positionY = 0.5f;
    QString lastValue;
};
