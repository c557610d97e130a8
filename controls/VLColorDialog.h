#pragma once
// VLColorDialog: the program's own modal colour dialog ("Select Color"): the colour field and the
// dominant-component strip beside the value panel. GetColor runs it and returns the chosen colour:
// after Cancel (or any other way of closing but OK) exactly the colour it was opened with, in
// whatever mode; after OK an RGB colour, or a CMYK one when the colour was last given in CMYK.
// The dominant component is kept in the preference "Color Picker Component Id" (written on OK).
//
// Free converters between VLColor and QColor for the colour controls.

#include <QColor>
#include <QDialog>

#include "model/VLColor.h"

class QDialogButtonBox;
class QPushButton;
class VLColorLuminancePicker;
class VLColorPicker;
class VLColorShower;

class VLColorDialog : public QDialog {
    Q_OBJECT

public:
    VLColorDialog(const VLColor& initial, QWidget* parent);

    VLColor GetColor();
    bool WasCancelled() const { return m_cancelled; }
    // The colour OK chose; invalid otherwise.
    QColor SelectedColor() const { return m_selectedColor; }
    // The colour OK would return now.
    VLColor ResultColor() const;

    VLColorShower* Panel() const { return m_shower; }
    VLColorPicker* Field() const { return m_picker; }
    VLColorLuminancePicker* Strip() const { return m_luminancePicker; }

    void setVisible(bool visible) override;
    void done(int result) override;

signals:
    void colorSelected(const QColor& color);
    void currentColorChanged(const QColor& color);

protected:
    void changeEvent(QEvent* event) override;

private:
    QDialogButtonBox* m_buttonBox;
    VLColorPicker* m_picker;
    VLColorLuminancePicker* m_luminancePicker;
    VLColorShower* m_shower;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QColor m_selectedColor;
    bool m_cancelled = true;
};

QColor VLColorToQColor(const VLColor& color);
VLColor QColorToVLColor(const QColor& color);
