// The program's colour dialog: what GetColor returns after Cancel and OK (RGB, or CMYK when the
// colour was last given in CMYK), the remembered dominant component, the panel's arithmetic and the
// pickers' mapping.
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "controls/VLColorDialog.h"
#include "controls/VLColorPicker.h"
#include "controls/VLColorShower.h"
#include "support/ControlsTestSupport.h"
#include "system/Preferences.h"

namespace {

// Writes the channels as given, with no range check, and leaves the fourth at VLColor's default.
VLColor Hsb(int h, int s, int b) {
    VLColor color;
    color.mode = VLColor::ModeHSB;
    color.channels[0] = static_cast<std::int16_t>(h);
    color.channels[1] = static_cast<std::int16_t>(s);
    color.channels[2] = static_cast<std::int16_t>(b);
    return color;
}

// The channels run against the ink: 255 is no ink and 0 is full ink, so Cmyk(204, 128, 0, 255)
// means 20 % cyan, 50 % magenta, full yellow and no black.
VLColor Cmyk(int c, int m, int y, int k) {
    VLColor color;
    color.mode = VLColor::ModeCMYK;
    color.channels[0] = static_cast<std::int16_t>(c);
    color.channels[1] = static_cast<std::int16_t>(m);
    color.channels[2] = static_cast<std::int16_t>(y);
    color.channels[3] = static_cast<std::int16_t>(k);
    return color;
}

// Closes the dialog with `result` from inside its modal loop, after `edit`.
VLColor RunDialog(VLColorDialog& dialog, int result,
                  const std::function<void(VLColorDialog&)>& edit = {}) {
    // Queued before GetColor blocks and run by the dialog's loop. The reference captures stay
    // valid because GetColor returns only after done() has ended that loop. An empty `edit` just
    // closes the dialog.
    QTimer::singleShot(0, &dialog, [&] {
        if (edit) {
            edit(dialog);
        }
        dialog.done(result);
    });
    return dialog.GetColor();
}

// findChildren also finds subclasses of QSpinBox and lists children in the order they were added,
// which the indices used with Field depend on.
QList<QSpinBox*> Fields(VLColorDialog& dialog) {
    return dialog.Panel()->findChildren<QSpinBox*>();
}

// The panel's fields in their order of creation: H, S, B, R, G, B, then C, M, Y, K.
QSpinBox* Field(VLColorDialog& dialog, int index) {
    // value() gives null beyond the end of the list, so a caller must pass an index that the panel
    // has. Indices 6 to 9 are for the CMYK fields.
    return Fields(dialog).value(index);
}

class ColorDialogTest : public testing::Test {
protected:
    // The stored component outlives a dialog, because OK writes it. Setting it here keeps one
    // test's choice from deciding how the next one's dialog opens.
    void SetUp() override {
        App();
        Preferences().SetColorPickerComponentId(2);
    }
};

TEST_F(ColorDialogTest, CancelReturnsTheInitialColourExactly) {
    // The HSB colour matters as much as the RGB one: equality holds only if the dialog hands back
    // the colour it was given, in its own mode, and not an RGB conversion.
    for (const VLColor& initial : {VLColor::FromRgb8(12, 34, 56), Hsb(30, 20, 10)}) {
        VLColorDialog dialog(initial, nullptr);
        const VLColor result = RunDialog(dialog, QDialog::Rejected, [](VLColorDialog& d) {
            // Edits both a number field and the hexadecimal field, so the colour in the panel is
            // no longer the initial one when the dialog is rejected.
            Field(d, 3)->setValue(250);
            d.findChild<QLineEdit*>()->setText(QStringLiteral("abcdef"));
        });
        EXPECT_EQ(result, initial) << initial.ToString().toStdString();
        EXPECT_TRUE(dialog.WasCancelled());
        EXPECT_FALSE(dialog.SelectedColor().isValid());
    }
}

TEST_F(ColorDialogTest, OkReturnsRgbAndKeepsTheDominantComponent) {
    VLColorDialog dialog(VLColor::FromRgb8(12, 34, 56), nullptr);
    const VLColor result = RunDialog(dialog, QDialog::Accepted, [](VLColorDialog& d) {
        Field(d, 3)->setValue(200);  // red
        d.Panel()->RadioOf(kComponentRed)->setChecked(true);
    });
    EXPECT_FALSE(dialog.WasCancelled());
    // Only red was edited, so 34 and 56 must come through unchanged.
    EXPECT_EQ(result, VLColor::FromRgb8(200, 34, 56));
    EXPECT_EQ(Preferences().ColorPickerComponentId(), kComponentRed);

    VLColorDialog again(VLColor::FromRgb8(1, 2, 3), nullptr);
    // A new dialog takes its component from the store, and the radio button and the large field
    // have to agree on it.
    EXPECT_TRUE(again.Panel()->RadioOf(kComponentRed)->isChecked());
    EXPECT_EQ(again.Field()->DominantComponent(), kComponentRed);
    RunDialog(again, QDialog::Rejected,
              [](VLColorDialog& d) { d.Panel()->RadioOf(kComponentHue)->setChecked(true); });
    EXPECT_EQ(Preferences().ColorPickerComponentId(), kComponentRed);  // only OK stores it
}

TEST_F(ColorDialogTest, StoredComponentOutsideTheRangeOpensOnBrightness) {
    // Covers numbers on both sides of the range. The radio button, field and strip must all land
    // on the same fallback, or the panel would show one component while the pickers edit another.
    for (int stored : {9, -1, 6}) {
        Preferences().SetColorPickerComponentId(stored);
        VLColorDialog dialog(VLColor::FromRgb8(200, 10, 10), nullptr);
        EXPECT_TRUE(dialog.Panel()->RadioOf(kComponentValue)->isChecked()) << stored;
        EXPECT_EQ(dialog.Field()->DominantComponent(), kComponentValue);
        EXPECT_EQ(dialog.Strip()->DominantComponent(), kComponentValue);
        EXPECT_TRUE(dialog.Strip()->StateColor().isValid());
    }
}

TEST_F(ColorDialogTest, PanelShowsPercentsHueAndHexadecimal) {
    VLColorDialog dialog(VLColor::FromRgb8(128, 128, 128), nullptr);
    EXPECT_EQ(Field(dialog, 0)->value(), 0);  // a grey's hue shows as 0
    auto* hex = dialog.findChild<QLineEdit*>();
    EXPECT_EQ(hex->text(), QStringLiteral("80 80 80"));

    // The order builds the colour step by step: brightness 100 % turns the grey into white, and
    // saturation then lowers green and blue to 255 - 127 = 128, hence ff 80 80.
    Field(dialog, 0)->setValue(0);
    Field(dialog, 2)->setValue(100);
    Field(dialog, 1)->setValue(50);  // saturation 50 % is 127
    EXPECT_EQ(dialog.Panel()->CurrentColor().hsvSaturation(), 127);
    // The way back rounds: 127 of 255 is 49.8 %, and the field still shows the 50 that was
    // entered.
    EXPECT_EQ(Field(dialog, 1)->value(), 50);

    EXPECT_EQ(hex->text(), QStringLiteral("ff 80 80"));
    // A selection would be replaced by the first key typed. With none and the cursor at the start,
    // the mask lets the two digits overwrite "ff" alone.
    hex->deselect();
    hex->setCursorPosition(0);
    QTest::keyClicks(hex, QStringLiteral("0A"));  // typing is governed by the mask
    // The typed capital stays as it is, although the panel writes lower-case digits itself.
    EXPECT_EQ(hex->text(), QStringLiteral("0A 80 80"));
    EXPECT_EQ(dialog.Panel()->CurrentColor(), QColor(0x0a, 0x80, 0x80));
    EXPECT_EQ(Field(dialog, 3)->value(), 0x0a);
}

TEST_F(ColorDialogTest, HexadecimalDigitsFillTheChannelsFromTheRight) {
    VLColorDialog dialog(VLColor::FromRgb8(0, 0, 0), nullptr);
    QSignalSpy announced(dialog.Panel(), &VLColorShower::currentColorChanged);
    auto* hex = dialog.findChild<QLineEdit*>();
    // Emitting the signal directly goes round the input mask, so incomplete texts reach the panel
    // exactly as written. A lone "a" counts as 00000a, which is blue 10.
    emit hex->textEdited(QStringLiteral("a      "));
    EXPECT_EQ(dialog.Panel()->CurrentColor(), QColor(0, 0, 10));
    // Without the blanks this is FF800, five digits. Filled from the right it reads 0FF800, so the
    // pairs shift to 0f, f8 and 00.
    emit hex->textEdited(QStringLiteral("FF 80 0 "));
    EXPECT_EQ(dialog.Panel()->CurrentColor(), QColor(0x0f, 0xf8, 0x00));
    emit hex->textEdited(QStringLiteral("       "));  // nothing to read: the colour stays
    EXPECT_EQ(dialog.Panel()->CurrentColor(), QColor(0x0f, 0xf8, 0x00));
    // The blank text announces nothing, so only the first two edits count.
    EXPECT_EQ(announced.count(), 2);
}

TEST_F(ColorDialogTest, StripHueRunsToThreeHundredSixtyAndRowsMapToTheEnds) {
    EXPECT_EQ(StripHueToDegrees(255), 360);
    EXPECT_EQ(StripHueToDegrees(0), 0);
    // The way back from degrees is 359 x 255 / 360 = 254.3, cut to 254. A grey has no hue and maps
    // to 0.
    EXPECT_EQ(StripHueOf(QColor::fromHsv(359, 255, 255)), 254);
    EXPECT_EQ(StripHueOf(QColor(90, 90, 90)), 0);

    VLColorLuminancePicker strip;
    strip.resize(30, 273);  // H - 13 = 260
    strip.setDominantColorComponent(kComponentHue);
    strip.setCurrentColor(QColor::fromHsv(200, 100, 150));
    // The spies start after the setup, so their first entries belong to the first press below.
    QSignalSpy degrees(&strip, &VLColorLuminancePicker::newDominantValue);
    QSignalSpy colors(&strip, &VLColorLuminancePicker::newColor);
    struct Case {
        int row;
        int value;
    };
    // Row 6 is the top of the scale and row 266 the bottom, 260 rows apart. The presses at 0 and
    // 400 lie beyond these ends and are held to 255 and 0.
    for (const Case& c : {Case{6, 255}, Case{273 - 7, 0}, Case{0, 255}, Case{400, 0}}) {
        QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(5, c.row));
        EXPECT_EQ(strip.DominantValue(), c.value) << c.row;
    }
    EXPECT_EQ(degrees.at(0).at(0).toInt(), 360);
    const QColor top = colors.at(0).at(0).value<QColor>();
    ASSERT_TRUE(top.isValid());  // hue 360 is hue 0
    EXPECT_EQ(top.hsvHue(), 0);
    EXPECT_EQ(top.hsvSaturation(), 100);  // the current saturation and value stay
    EXPECT_EQ(top.value(), 150);
}

TEST_F(ColorDialogTest, FieldClampsDragsToItsEdges) {
    VLColorPicker field;
    field.resize(262, 262);
    field.setDominantColorComponent(kComponentValue);  // first hue (degrees), second saturation
    QSignalSpy values(&field, &VLColorPicker::newNonDominantValues);
    // Left of the field and below it: the hue stops at 0 and the saturation, which grows upwards,
    // at 0.
    QTest::mousePress(&field, Qt::LeftButton, {}, QPoint(-50, 400));
    QTest::mousePress(&field, Qt::LeftButton, {}, QPoint(-50, 400));  // no move, still reported
    EXPECT_EQ(values.count(), 2);
    EXPECT_EQ(field.First().value, 0.0f);
    EXPECT_EQ(field.Second().value, 0.0f);
    // Qt gives a move event no button of its own and lists the held ones separately, so this is a
    // drag with the left button down. It ends right of the field and above it, which gives the two
    // maxima.
    QMouseEvent move(QEvent::MouseMove, QPointF(900, -20), QPointF(900, -20), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &move);
    EXPECT_EQ(field.First().value, 360.0f);
    EXPECT_EQ(field.Second().value, 255.0f);
}

class CmykDialogTest : public ColorDialogTest {
protected:
    void SetUp() override {
        ColorDialogTest::SetUp();
        m_host.hostKind = 3;
        m_context = std::make_unique<FilterContext>(&m_host);
    }
    // The context holds a pointer to m_host, so it goes first.
    void TearDown() override { m_context.reset(); }

    FixedConversionHost m_host;
    std::unique_ptr<FilterContext> m_context;
};

TEST_F(CmykDialogTest, CmykFieldsShowInkAndDecideTheResultMode) {
    VLColorDialog dialog(VLColor::FromRgb8(255, 128, 0), nullptr);
    ASSERT_TRUE(dialog.Panel()->CmykShown());
    // Fatal, since the indices 6 to 9 below need all ten fields.
    ASSERT_EQ(Fields(dialog).size(), 10);
    // The fixed conversion gives C 255, M 128, Y 0, K 255: ink 0 %, 50 %, 100 %, 0 %.
    EXPECT_EQ(Field(dialog, 6)->value(), 0);
    // Magenta 128 is (255 - 128) x 100 / 255 = 49.8 % ink, shown as 50.
    EXPECT_EQ(Field(dialog, 7)->value(), 50);
    EXPECT_EQ(Field(dialog, 8)->value(), 100);
    EXPECT_EQ(Field(dialog, 9)->value(), 0);

    // CMYK last: the result is CMYK, 20 % ink on cyan is 255 - trunc(20 x 255 / 100) = 204.
    VLColor result = RunDialog(dialog, QDialog::Accepted, [](VLColorDialog& d) {
        // The red edit comes first and is then overruled: cyan replaces the 10 by 204, while
        // magenta 128 and yellow 0 remain from the starting colour.
        Field(d, 3)->setValue(10);
        Field(d, 6)->setValue(20);
    });
    EXPECT_EQ(result, Cmyk(204, 128, 0, 255));
    EXPECT_EQ(dialog.Panel()->CurrentColor(), QColor(204, 128, 0));

    // Red after CMYK: RGB again.
    VLColorDialog second(VLColor::FromRgb8(255, 128, 0), nullptr);
    // The same two edits in the other order. The mode follows the last field touched, so the
    // result is RGB with red 10.
    result = RunDialog(second, QDialog::Accepted, [](VLColorDialog& d) {
        Field(d, 6)->setValue(20);
        Field(d, 3)->setValue(10);
    });
    EXPECT_EQ(result, VLColor::FromRgb8(10, 128, 0));
}

TEST_F(CmykDialogTest, CmykInitialColourComesBackAsCmykAndTheSwatchRevertsToIt) {
    const VLColor initial = Cmyk(100, 150, 200, 250);
    VLColorDialog dialog(initial, nullptr);
    EXPECT_TRUE(dialog.Panel()->CmykSource());
    // With no edit at all, OK must keep both the mode and the four channels, without a detour
    // through RGB.
    EXPECT_EQ(RunDialog(dialog, QDialog::Accepted), initial);

    VLColorDialog rgb(VLColor::FromRgb8(1, 2, 3), nullptr);
    const VLColor result = RunDialog(rgb, QDialog::Accepted, [](VLColorDialog& d) {
        // Switches the panel to CMYK first, so that the click on the swatch has a mode to undo as
        // well as a colour.
        Field(d, 7)->setValue(90);
        VLColorShowLabel* swatch = d.Panel()->Swatch();
        // Ten pixels above the bottom edge, in the lower part of the swatch, where a click brings
        // back the initial colour.
        const QPoint lower(30, swatch->height() - 10);
        QTest::mousePress(swatch, Qt::LeftButton, {}, lower);
        QTest::mouseRelease(swatch, Qt::LeftButton, {}, lower);
        // Checked while the dialog is still open, before done() runs, so the revert is seen to
        // come from the click and not from closing.
        EXPECT_FALSE(d.Panel()->CmykSource());
        EXPECT_EQ(Field(d, 3)->value(), 1);
    });
    EXPECT_EQ(result, VLColor::FromRgb8(1, 2, 3));
}

}  // namespace
