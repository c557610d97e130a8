// The preferences dialog over a temporary store: the defaults it shows, what OK and Cancel
// write (read back from the settings file), the consent rule, the style checks and icons, and
// the grid size box.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QSettings>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "FilterContextFixture.h"
#include "controls/ColorControl.h"
#include "controls/SliderEditBox.h"
#include "services/PreferencesDialog.h"
#include "system/Preferences.h"

namespace {

// The settings file as another reader sees it.
std::unique_ptr<QSettings> StoreFile() {
    // Syncing comes before the second store is opened, so the caller compares against what has
    // been written out. The returned QSettings is built from the file name alone and owned by the
    // caller, so the two temporary Preferences objects may end with this function.
    Preferences().Sync();
    return std::make_unique<QSettings>(Preferences().FileName(), QSettings::NativeFormat);
}

// The helpers find widgets by what the user sees (label, tool tip, title) or, for colours, by key.
// Box and Slider report a miss as a test failure and then return null, so a changed label shows up
// by name. Holder and Checkerboard return null without a failure, and the first test uses that to
// prove that key 3 has no control.
class PreferencesDialogTest : public FilterContextTest<IdentityHost> {
protected:
    static QCheckBox* Box(QWidget& dialog, const QString& text) {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (box->text() == text) {
                return box;
            }
        }
        // ADD_FAILURE is used because FAIL and the ASSERT macros return without a value and so do
        // not compile in a function that returns a pointer.
        ADD_FAILURE() << "no box " << text.toStdString();
        return nullptr;
    }
    static QSlider* Slider(QWidget& dialog, const QString& toolTipStart) {
        for (QSlider* slider : dialog.findChildren<QSlider*>()) {
            if (slider->toolTip().startsWith(toolTipStart)) {
                return slider;
            }
        }
        ADD_FAILURE() << "no slider " << toolTipStart.toStdString();
        return nullptr;
    }
    static ColorControl* Holder(QWidget& dialog, int key) {
        for (ColorControl* holder : dialog.findChildren<ColorControl*>()) {
            // The whole key list must match, so a control bound to this key together with others
            // is not found.
            if (holder->Keys() == QVector<int>{key}) {
                return holder;
            }
        }
        return nullptr;
    }
    static QGroupBox* Checkerboard(QWidget& dialog) {
        for (QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
            if (group->title() == "Checkerboard") {
                return group;
            }
        }
        return nullptr;
    }
};

TEST_F(PreferencesDialogTest, AnEmptyStoreShowsTheDefaultsAndOkWritesEveryKeyButConsent) {
    {
        PreferencesDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "Preferences");
        EXPECT_EQ(Slider(dialog, "Favor Memory")->value(), 50);
        EXPECT_EQ(Slider(dialog, "JPEG Compression")->value(), 80);
        for (const char* ticked :
             {"Check for new messages", "Show hover help", "Warn if exiting with unsaved changes",
              "Use progressive preview", "Output in New Layer"}) {
            EXPECT_TRUE(Box(dialog, ticked)->isChecked()) << ticked;
        }
        EXPECT_FALSE(Box(dialog, "Participate in the Product Improvement Program")->isChecked());
        // No new-layer output from this image source: disabled, value kept.
        EXPECT_FALSE(Box(dialog, "Output in New Layer")->isEnabled());
        auto* styles = dialog.findChild<QComboBox*>();
        EXPECT_EQ(styles->currentIndex(), 0);
        EXPECT_EQ(styles->count(), 4);
        EXPECT_TRUE(Checkerboard(dialog)->isEnabled());
        EXPECT_EQ(Holder(dialog, 1)->CurrentColor().ToString(), "RGB: 204 204 204 ");
        EXPECT_EQ(Holder(dialog, 2)->CurrentColor().ToString(), "RGB: 255 255 255 ");
        EXPECT_EQ(Holder(dialog, 3), nullptr);  // the custom colour is never laid out
        EXPECT_EQ(dialog.findChild<SliderEditBox*>()->text(), "8");
        // The slot is called directly, without exec() or a click, so no event loop is needed. The
        // inner block then destroys the dialog before the file is read.
        dialog.OnOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const auto store = StoreFile();
    // Values are compared as text, which also fixes the form in which they are stored: the new
    // layer key must read "1", while the tool tip and warning keys must read "true". Colour texts
    // end in a space, and that space is part of the value.
    const std::pair<const char*, QVariant> expected[] = {
        {"Favor Speed Factor", 50},
        {"JPEG Compression Level", 80},
        {"RSSFeed/Allow Network Connection", true},
        {"FilterDialog/Emulsor/Use Progressive Preview", true},
        {"FilterDialog/Custom Matte Color", "RGB: 0 255 255 "},
        {"FilterDialog/Preview Checkerboard Color 1", "RGB: 204 204 204 "},
        {"FilterDialog/Preview Checkerboard Color 2", "RGB: 255 255 255 "},
        {"FilterDialog/Preview Matte", 0},
        {"FilterDialog/Preview Checkerboard Size", 8},
        {"FilterDialog/Output On New Layer", 1},
        {"FilterDialog/TooltipsEnabled", true},
        {"FilterDialog/UnavedWarningEnabled", true},
    };
    for (const auto& [key, value] : expected) {
        // A missing key ends the test here. Without this check it would appear below only as an
        // empty text that differs from the expected one.
        ASSERT_TRUE(store->contains(key)) << key;
        EXPECT_EQ(store->value(key).toString(), value.toString()) << key;
    }
    EXPECT_FALSE(store->contains("FilterDialog/AnalyticsEnabled"));
}

TEST_F(PreferencesDialogTest, CancelAndResetThenCancelWriteNothing) {
    {
        PreferencesDialog dialog;
        // The slider, the style and the checkerboard are all changed before the dialog is
        // rejected, so a control that saved as soon as it changed would leave a key behind.
        Slider(dialog, "Favor Memory")->setValue(10);
        dialog.findChild<QComboBox*>()->setCurrentIndex(2);
        dialog.ResetCheckerboardToDefaults();
        dialog.reject();
    }
    {
        // Two values that differ from the defaults are stored between the dialogs. The reset then
        // has something to change on screen, and the file has something to lose.
        Preferences preferences;
        preferences.SetPreviewCheckerboardColor1("RGB: 1 2 3 ");
        preferences.SetPreviewCheckerboardSize(20);
    }
    {
        PreferencesDialog dialog;
        dialog.ResetCheckerboardToDefaults();
        EXPECT_EQ(Holder(dialog, 1)->CurrentColor().ToString(), "RGB: 204 204 204 ");
        EXPECT_EQ(dialog.findChild<SliderEditBox*>()->text(), "8");
        dialog.reject();
    }
    const auto store = StoreFile();
    // The exact key list covers both dialogs at once: a key written by either would make it longer
    // than the two stored in between.
    EXPECT_EQ(store->allKeys(), (QStringList{"FilterDialog/Preview Checkerboard Color 1",
                                             "FilterDialog/Preview Checkerboard Size"}));
    // The second dialog showed 204 204 204 after the reset, yet the file still holds 1 2 3, so the
    // reset changes the controls and leaves storing to OK.
    EXPECT_EQ(store->value("FilterDialog/Preview Checkerboard Color 1").toString(), "RGB: 1 2 3 ");
}

// Three dialogs share one store and build on each other: the first records a yes, the second
// clears the box but is cancelled and must keep both reports, and the third clears it with OK and
// must remove them. An untouched box on an empty store writes no key, as the first test of this
// class checks.
TEST_F(PreferencesDialogTest, ConsentIsWrittenOnlyWhenAnsweredAndClearingItDiscardsReports) {
    {
        // A ticked box answers yes.
        PreferencesDialog dialog;
        Box(dialog, "Participate in the Product Improvement Program")->setChecked(true);
        dialog.OnOk();
        EXPECT_EQ(Preferences().AnalyticsEnabled(), std::optional<bool>(true));
    }
    ASSERT_TRUE(QDir().mkpath(ReportsFolder()));
    for (const char* name : {"1.txt", "2.txt"}) {
        // PendingReports counts files by their .txt name and does not look inside, so the content
        // does not matter to the counts checked here.
        QFile file(ReportsFolder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("e30=");
    }
    ASSERT_EQ(PendingReports().size(), 2);
    {
        PreferencesDialog dialog;
        Box(dialog, "Participate in the Product Improvement Program")->setChecked(false);
        dialog.reject();
    }
    EXPECT_EQ(PendingReports().size(), 2);
    {
        PreferencesDialog dialog;
        auto* box = Box(dialog, "Participate in the Product Improvement Program");
        EXPECT_TRUE(box->isChecked());
        box->setChecked(false);
        dialog.OnOk();
    }
    // The text is compared because toBool() would also give false for a key that is absent; a
    // recorded no has to read "false".
    EXPECT_EQ(StoreFile()->value("FilterDialog/AnalyticsEnabled").toString(), "false");
    EXPECT_TRUE(PendingReports().isEmpty());
}

TEST_F(PreferencesDialogTest, OnlyGridEnablesTheCheckerboardAndTheIconsFollowTheColours) {
    // The dialog has no control for the custom colour, so it is set through the store. It
    // reappears below as the fifth icon of the window's selector.
    Preferences().SetCustomMatteColor("RGB: 10 20 30 ");
    PreferencesDialog dialog;
    auto* styles = dialog.findChild<QComboBox*>();
    // Grid comes last because the list already starts at index 0, where setting 0 again would
    // signal no change. In this order the group is first disabled and then has to be enabled
    // again.
    for (int style : {1, 2, 3, 0}) {
        styles->setCurrentIndex(style);
        EXPECT_EQ(Checkerboard(dialog)->isEnabled(), style == 0) << style;
    }
    // The icon is fetched again on each call, so the same helper sees the pictures before and
    // after UpdateUI.
    const auto pixel = [&](int item, int x, int y) {
        return styles->itemIcon(item).pixmap(24, 24).toImage().pixelColor(x, y).name();
    };
    EXPECT_EQ(styles->iconSize(), QSize(24, 24));
    for (int item : {0, 1, 2, 3}) {
        // Each icon has a black outer ring at 0 and 23 and a white ring inside it at 1 and 22.
        // That leaves the 20 by 20 pixels from 2 to 21 for the pattern.
        EXPECT_EQ(pixel(item, 0, 0), "#000000") << item;
        EXPECT_EQ(pixel(item, 23, 23), "#000000") << item;
        EXPECT_EQ(pixel(item, 1, 1), "#ffffff") << item;
        EXPECT_EQ(pixel(item, 22, 22), "#ffffff") << item;
    }
    EXPECT_EQ(pixel(1, 2, 2), "#000000");
    // This is the value of Qt::gray, whose blue part is slightly higher than the other two.
    EXPECT_EQ(pixel(2, 21, 21), "#a0a0a4");
    // Grid: colour 1 with the squares 2..11 and 12..21 in colour 2.
    Holder(dialog, 2)->SetValueWithKey(2, "RGB: 255 0 0 ");
    dialog.UpdateUI();
    EXPECT_EQ(pixel(0, 2, 2), "#ff0000");
    EXPECT_EQ(pixel(0, 11, 11), "#ff0000");
    EXPECT_EQ(pixel(0, 12, 12), "#ff0000");
    EXPECT_EQ(pixel(0, 21, 21), "#ff0000");
    // Column 12, row 11 lies right of the first square and above the second, so it shows colour 1:
    // 204 is cc in hexadecimal. The next check takes the mirrored position.
    EXPECT_EQ(pixel(0, 12, 11), "#cccccc");
    EXPECT_EQ(pixel(0, 11, 12), "#cccccc");
    // The window's selector has a fifth item for the custom colour.
    QComboBox selector;
    // Six items for five styles: the fifth gets the custom colour and the sixth must stay without
    // an icon. The 10 20 30 stored at the start is 0a 14 1e in hexadecimal.
    selector.addItems({"a", "b", "c", "d", "e", "f"});
    dialog.FillBackgroundStyleImages(&selector);
    EXPECT_EQ(selector.itemIcon(4).pixmap(24, 24).toImage().pixelColor(12, 12).name(), "#0a141e");
    EXPECT_TRUE(selector.itemIcon(5).isNull());
}

TEST_F(PreferencesDialogTest, AStyleTheListLacksBecomesGridAndIsStoredSo) {
    // The dialog's list ends at index 3, so 4 has no entry. OK then replaces the stored 4 with 0
    // although the user touched nothing.
    Preferences().SetPreviewMatte(4);
    PreferencesDialog dialog;
    EXPECT_EQ(dialog.findChild<QComboBox*>()->currentIndex(), 0);
    EXPECT_TRUE(Checkerboard(dialog)->isEnabled());
    dialog.OnOk();
    EXPECT_EQ(StoreFile()->value("FilterDialog/Preview Matte").toInt(), 0);
}

TEST_F(PreferencesDialogTest, ThePlugInHidesTheJpegRowYetWritesItsValue) {
    host.hostKind = 3;
    {
        Preferences preferences;
        // 55 and false differ from the defaults 80 and true, so finding them again after OK shows
        // that the stored values were carried through, the hidden slider's included.
        preferences.SetJpegCompressionLevel(55);
        preferences.SetOutputOnNewLayer(false);
    }
    PreferencesDialog dialog;
    // isVisible() is true only once the window itself is shown; without this the second visibility
    // check would fail.
    dialog.show();
    EXPECT_FALSE(Slider(dialog, "JPEG Compression")->isVisible());
    EXPECT_TRUE(Slider(dialog, "Favor Memory")->isVisible());
    EXPECT_FALSE(Box(dialog, "Output in New Layer")->isChecked());
    dialog.OnOk();
    const auto store = StoreFile();
    EXPECT_EQ(store->value("JPEG Compression Level").toInt(), 55);
    EXPECT_EQ(store->value("FilterDialog/Output On New Layer").toInt(), 0);
}

TEST_F(PreferencesDialogTest, TheGridSizeTakesWholeNumbersFrom2To30) {
    PreferencesDialog dialog;
    auto* size = dialog.findChild<SliderEditBox*>();
    const auto commit = [&](const char* typed) {
        size->clear();
        QTest::keyClicks(size, typed);
        // The edit is committed by a focus-out event sent by hand, as the dialog is never shown
        // and has no real focus to lose. sendEvent delivers it before returning, so the text read
        // next is the corrected one.
        QFocusEvent focusOut(QEvent::FocusOut);
        QApplication::sendEvent(size, &focusOut);
        return size->text().toStdString();
    };
    EXPECT_EQ(commit("2.5"), "25");  // no decimal point is taken
    // Numbers out of range are moved to the nearest limit: 31 becomes 30 and 1 becomes 2. The last
    // commit leaves 2 in the box, and that is what OK stores.
    EXPECT_EQ(commit("31"), "30");
    EXPECT_EQ(commit("1"), "2");
    dialog.OnOk();
    EXPECT_EQ(StoreFile()->value("FilterDialog/Preview Checkerboard Size").toInt(), 2);
}

}  // namespace
