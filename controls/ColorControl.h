#pragma once
// The swatch control of a colour parameter (the dye colours, the preferences' colours): a label, a
// swatch that opens the program's colour dialog and a menu button offering the eyedropper (when
// asked for), the image source's foreground and background colours, black, white and the six
// recent colours. The value is the colour's VLColor text.
//
// Every chosen colour is reported as valueChanged, ValueChanged and AddUndoStep, in that order.
// Colours from the dialog and the eyedropper also join the recent colours (ColorHistory), one list
// shared by every ColorControl of the process and kept in the preferences ("ColorHistory", keys
// "0" newest to "5").
//
// The eyedropper makes the control the application's event filter until the next mouse release:
// moves show the screen pixel under the pointer on the swatch, presses are swallowed (they never
// reach another control), and the release takes the pixel.

#include <QMenu>
#include <QToolButton>
#include <array>
#include <memory>

#include "controls/ParameterControl.h"
#include "model/VLColor.h"

class QLabel;

class ColorHistory {
public:
    static constexpr int kSize = 6;

    // Six default colours, each replaced by the stored text under its key when that parses.
    ColorHistory();

    const VLColor& At(int index) const { return m_colors[index]; }
    // The colour becomes entry 0, the others move one place back (entry 5 leaves); all six are
    // stored. A colour already in the list is added again.
    void Add(const VLColor& color);

private:
    std::array<VLColor, kSize> m_colors;
};

class ColorControlSwatch : public QWidget {
    Q_OBJECT

public:
    explicit ColorControlSwatch(QWidget* parent = nullptr);

    const VLColor& Color() const { return m_color; }
    void SetColor(const VLColor& color);

signals:
    void ColorPicked(const VLColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    VLColor m_color;
    bool m_pressed = false;
    bool m_dialogOpen = false;
};

class ColorControl : public ParameterControl {
    Q_OBJECT

public:
    ColorControl(int key, const QString& label, const QString& toolTip, bool withEyedropper);
    ~ColorControl() override;

    QVector<int> Keys() const override { return {m_key}; }
    VLColor CurrentColor() const;

    // The menu as it stands (rebuilt at every press on the button).
    QMenu* Menu() const { return m_menu.get(); }
    // The history shared by every ColorControl; null while none exists.
    static std::shared_ptr<ColorHistory> SharedHistory();

signals:
    void colorSelected(QRgb color);
    void valueChanged(const VLColor& color);

public slots:
    void SetValueWithKey(int key, const QVariant& value) override;
    void SwatchColorPicked(const VLColor& color);
    void EyedropperSelected();
    void ForegroundSelected();
    void BackgroundSelected();
    void WhiteSelected();
    void BlackSelected();
    void ColorHistorySelected();
    void EyeDropperColorSelected(QRgb color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void ApplyColor(const VLColor& color);
    void AddToHistory(const VLColor& color);
    void RefreshHistoryIcons();

    int m_key;
    QLabel* m_label;
    ColorControlSwatch* m_swatch;
    QToolButton* m_menuButton;
    std::unique_ptr<QMenu> m_menu;
    std::array<QAction*, ColorHistory::kSize> m_historyActions{};
    VLColor m_foreground;
    VLColor m_background;
    VLColor m_white;
    VLColor m_black;
    bool m_picking = false;
    bool m_withEyedropper;
    std::shared_ptr<ColorHistory> m_history;
};

// The 16 x 16 menu icon of a colour: black, a white square inset 1, the colour inset 3.
QIcon ColorMenuIcon(const VLColor& color);
