// The texture browser with a fake window that copies every value to a second selected image.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "controls/TextureBrowser.h"
#include "controls/TextureSwitchControl.h"
#include "model/ParameterKeys.h"
#include "model/SingleLayer.h"
#include "support/ControlsTestSupport.h"

namespace {

// Runs the texture browser on a temporary folder of six textures and checks the layer texts it
// sends. Each value the browser announces lands in a fake window, which keeps one parameter set
// for the current image and one for a second image. Tests push values by key or call the slider,
// button and pop-up handlers, then parse the stored text back into a freshly reset layer to look
// at single fields. During a random pick the fake window calls back into the browser from inside
// the signal, so the picked texture must be ready before the value is announced.
SingleLayer Parsed(const QString& text) {
    SingleLayer layer;
    layer.Reset();
    layer.FromString(text);
    return layer;
}

// Stores what the browser sends for the current image and, as the window does, copies it to
// one other selected image, asking the browser for that image's own draw during a random pick.
struct FakeWindow {
    // The handler runs inside the browser's emit, while a random pick is still in progress; that
    // is when the other image's draw can be asked for.
    explicit FakeWindow(TextureBrowser& browser) : browser(browser) {
        QObject::connect(&browser, &ParameterControl::ValueChanged,
                         [this](int key, const QVariant& value) {
                             current.insert(key, value);
                             // The other image starts as a full copy; during a pick the one layer
                             // drawn for it is then put over the copied one.
                             other = current;
                             // The bare name would mean the constructor's parameter, which the
                             // lambda does not capture, hence the explicit this.
                             if (this->browser.randomPickActive) {
                                 int randomKey = 0;
                                 QString text;
                                 this->browser.CurrentTextureSettings(randomKey, text);
                                 // Key 0 means there is no pick to hand out, and the copied value
                                 // stays.
                                 if (randomKey != 0)
                                     other.insert(randomKey, text);
                             }
                         });
    }
    TextureBrowser& browser;
    ParameterSet current;
    ParameterSet other;
};

class TextureBrowserTest : public testing::Test {
protected:
    // Writes three borders, two light leaks and one dust texture. With just two light leaks a
    // random pick is predictable: the test that starts from l1 expects l2. The files are in place
    // before the browser is given the folder.
    void SetUp() override {
        struct Texture {
            const char* base;
            const char* kind;
            const char* category;
            double zoom;
            double opacity;
        };
        for (const Texture& t : {Texture{"b1", "Border", "Frames", 1.2, 1.0},
                                 Texture{"b2", "Border", "Frames", 1.4, 1.0},
                                 Texture{"b3", "Border", "Frames", 1.1, 1.0},
                                 Texture{"l1", "LightLeak", "Leaks", 1.5, 0.7},
                                 Texture{"l2", "LightLeak", "Leaks", 1.3, 0.6},
                                 Texture{"d1", "DustScratch", "Dust", 1.0, 0.8}}) {
            const QString file = QLatin1String(t.base) + QStringLiteral("_rgb.jpg");
            // LayerText takes the opacity before the zoom, the reverse of the order in the table.
            WriteTexture(dir.path(), file, QLatin1String(t.base), QLatin1String(t.kind),
                         QLatin1String(t.category), QString::fromLatin1(t.base).toUpper(),
                         LayerText(file, t.opacity, t.zoom));
        }
        browser = std::make_unique<TextureBrowser>(&windowWidget, dir.path());
        window = std::make_unique<FakeWindow>(*browser);
    }

    // DoSetup has to run before the row is fetched, because item() gives null for a row the list
    // does not have. Tests call this several times on one pop-up, so the setup has to bear
    // repeating.
    QListWidgetItem* Item(int key, int row) {
        TextureSwitchPopup* popup = browser->Chooser(key)->Popup();
        popup->DoSetup();
        return popup->TextureListWidget()->item(row);
    }

    // Members are destroyed from the bottom up, so the browser goes before the widget it was built
    // with and before the folder its textures lie in.
    QTemporaryDir dir;
    QWidget windowWidget;
    std::unique_ptr<TextureBrowser> browser;
    std::unique_ptr<FakeWindow> window;
};

// One push of a hand-written record must come back as one value in the form LayerText writes, here
// with opacity 0.5, zoom 1.0 and not enabled, plus one undo step. The enabled flag then drives the
// group's check and the chooser.
TEST_F(TextureBrowserTest, PushedLayerComesBackNormalisedAndSetsTheGroup) {
    QSignalSpy values(browser.get(), &ParameterControl::ValueChanged);
    QSignalSpy undo(browser.get(), &TextureBrowser::AddUndoStep);
    browser->SetValueWithKey(
        Key::TBLy,
        QStringLiteral("b1_rgb.jpg*^*0*^*0*^*0.50*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*0*^*1.00"));
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values[0][1].toString(), LayerText(QStringLiteral("b1_rgb.jpg"), 0.5, 1.0, false));
    EXPECT_EQ(undo.count(), 1);
    EXPECT_FALSE(browser->Group(Key::TBLy)->isChecked());
    EXPECT_FALSE(browser->Chooser(Key::TBLy)->isEnabled());

    browser->SetValueWithKey(Key::TBLy, LayerText(QStringLiteral("b1_rgb.jpg")));
    EXPECT_TRUE(browser->Chooser(Key::TBLy)->isEnabled());
    EXPECT_FALSE(browser->ProtectSlider()->isEnabled());  // the border alone does not count
    browser->SetValueWithKey(Key::TLLy, LayerText(QStringLiteral("l1_rgb.jpg")));
    EXPECT_TRUE(browser->ProtectSlider()->isEnabled());

    // Counted after the layer pushes, since those can send values themselves. The pair of numbers,
    // the single number and the empty layer text must add none.
    const qsizetype before = values.count();
    browser->SetValueWithKey(Key::TLcp, QStringLiteral("0.1 0.2"));
    browser->SetValueWithKey(Key::TLop, 40);
    browser->SetValueWithKey(Key::TBLy, QString());
    EXPECT_EQ(values.count(), before);
    EXPECT_EQ(browser->Keys(),
              QVector<int>({Key::TBLy, Key::TDLy, Key::TLLy, Key::TLop, Key::TLpr, Key::TLcp}));
}

TEST_F(TextureBrowserTest, HoverPreviewsAndClosingRestoresTheOpeningText) {
    const QString opening = LayerText(QStringLiteral("b3_rgb.jpg"), 1.0, 1.1);
    browser->SetValueWithKey(Key::TBLy, opening);
    TextureSwitchControl* chooser = browser->Chooser(Key::TBLy);
    TextureSwitchPopup* popup = chooser->Popup();
    // Fetched before the spies exist, so nothing this first list setup might send is counted.
    QListWidgetItem* first = Item(Key::TBLy, 0);

    QSignalSpy values(browser.get(), &ParameterControl::ValueChanged);
    QSignalSpy undo(browser.get(), &TextureBrowser::AddUndoStep);
    // The handlers are called directly instead of through mouse events. Opening and the first
    // hover together make two values but a single undo step.
    chooser->onPopupOpen();
    popup->OnListItemEntered(first);
    EXPECT_EQ(values.count(), 2);
    EXPECT_EQ(undo.count(), 1);
    popup->OnListItemEntered(Item(Key::TBLy, 1));
    popup->OnListItemEntered(Item(Key::TBLy, 2));
    EXPECT_NE(window->current.value(Key::TBLy).toString(), opening);
    // False means closed without a choice, so the text from before the opening has to be sent
    // again as the last value.
    chooser->onPopupClosed(false);
    EXPECT_EQ(values.back()[1].toString(), opening);
    EXPECT_EQ(window->current.value(Key::TBLy).toString(), opening);
}

// A pick must turn a disabled border on and may flip it one way or the other, but not both. Forty
// picks give each flip ample chance to turn up, and at two undo steps a pick they add up to 80.
TEST_F(TextureBrowserTest, RandomPickNeverFlipsBothWaysAndEnablesTheLayer) {
    browser->SetValueWithKey(Key::TBLy, LayerText(QStringLiteral("b1_rgb.jpg"), 1, 1, false));
    // The start values -1 and "x" differ from the expected answer, so the checks prove that both
    // are overwritten.
    int zeroKey = -1;
    QString none = QStringLiteral("x");
    browser->CurrentTextureSettings(zeroKey, none);  // before any pick
    EXPECT_EQ(zeroKey, 0);
    EXPECT_TRUE(none.isEmpty());

    QSignalSpy undo(browser.get(), &TextureBrowser::AddUndoStep);
    bool sawVertical = false;
    bool sawHorizontal = false;
    for (int i = 0; i < 40; ++i) {
        browser->borderRandomClicked();
        const SingleLayer& layer = browser->Layer(Key::TBLy);
        EXPECT_TRUE(layer.enabled);
        EXPECT_FALSE(layer.flipHorizontal && layer.flipVertical);
        sawVertical |= layer.flipVertical;
        sawHorizontal |= layer.flipHorizontal;
        // The flag must be down again once the call returns, or the fake window would treat later
        // values as part of a pick.
        EXPECT_FALSE(browser->randomPickActive);
    }
    EXPECT_TRUE(sawVertical);
    EXPECT_TRUE(sawHorizontal);
    EXPECT_EQ(undo.count(), 80);  // the applied texture's and the pick's, never the chooser's
}

TEST_F(TextureBrowserTest, AnotherSelectedImageGetsThePickedTextureWithItsZoomAndOpacity) {
    browser->SetValueWithKey(Key::TLLy, LayerText(QStringLiteral("l1_rgb.jpg")));
    // The zoom goes in as a double and the opacity as a percentage: 35 ends up as 0.35 in the
    // layer.
    browser->zoomLLChanged(0, 1.8);  // the user's slider moves are remembered
    browser->opacLLChanged(0, 35);
    browser->llRandomClicked();

    const SingleLayer mine = Parsed(window->current.value(Key::TLLy).toString());
    const SingleLayer theirs = Parsed(window->other.value(Key::TLLy).toString());
    EXPECT_EQ(mine.fileName, QStringLiteral("l2_rgb.jpg"));
    EXPECT_FLOAT_EQ(mine.zoom, 1.8f);
    EXPECT_FLOAT_EQ(mine.opacity, 0.35f);
    EXPECT_EQ(theirs.fileName, mine.fileName);  // the same texture, not another draw
    EXPECT_FLOAT_EQ(theirs.zoom, 1.3f);         // that texture's own
    EXPECT_FLOAT_EQ(theirs.opacity, 0.6f);
    EXPECT_FALSE(theirs.flipHorizontal && theirs.flipVertical);

    // Outside a pick there is no texture to hand out.
    int key = -1;
    QString text = QStringLiteral("x");
    browser->CurrentTextureSettings(key, text);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(text.isEmpty());

    // A pushed zoom only shows: a texture chosen later takes the remembered one.
    browser->SetValueWithKey(Key::TLLy, LayerText(QStringLiteral("l2_rgb.jpg"), 0.5, 1.2));
    // The pushed layer shows a zoom of 1.2 when row 0 is clicked, yet the text sent for the click
    // carries the slider's 1.8.
    browser->Chooser(Key::TLLy)->Popup()->OnItemClicked(Item(Key::TLLy, 0));
    EXPECT_FLOAT_EQ(Parsed(window->current.value(Key::TLLy).toString()).zoom, 1.8f);
}

// Each edit sends the whole record, so the flip is still there when the inversion is checked. The
// two buttons and the group's check make one undo step apiece, three in all.
TEST_F(TextureBrowserTest, GroupChecksAndButtonsEditTheRecord) {
    browser->SetValueWithKey(Key::TDLy, LayerText(QStringLiteral("d1_rgb.jpg")));
    QSignalSpy undo(browser.get(), &TextureBrowser::AddUndoStep);
    browser->dsHOrientationClicked();
    browser->dsInvertClicked();
    EXPECT_TRUE(Parsed(window->current.value(Key::TDLy).toString()).flipHorizontal);
    EXPECT_TRUE(Parsed(window->current.value(Key::TDLy).toString()).invert);
    browser->onDSEnableChecked(false);
    EXPECT_FALSE(Parsed(window->current.value(Key::TDLy).toString()).enabled);
    EXPECT_FALSE(browser->ProtectSlider()->isEnabled());
    EXPECT_EQ(undo.count(), 3);
    // The 5 is an int, unlike the 1.8 passed to the other zoom slot, so the last text sent must
    // still hold 1.0.
    browser->zoomDSChanged(0, 5);  // not a double: ignored
    EXPECT_FLOAT_EQ(Parsed(window->current.value(Key::TDLy).toString()).zoom, 1.0f);
}

}  // namespace
