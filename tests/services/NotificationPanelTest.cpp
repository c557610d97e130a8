// The notification banner: what each kind shows, and the per-kind silencing.
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <algorithm>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "services/NotificationPanel.h"
#include "system/PreferenceKeys.h"
#include "system/Preferences.h"

namespace {

// Works the banner through its public calls and its real child widgets. SetNotification fills in
// the content without showing it. ShowNotification then reveals the panel together with its
// container, unless the kind is silenced in the preferences, and HideNotification takes the
// container away again. The Dismiss button writes the state of the tick box to the preferences,
// and the next ShowNotification for that kind obeys it.
class NotificationPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServicesState();
        container = std::make_unique<QWidget>();
        // Shown before the panel exists, so that a hidden container afterwards is the work of the
        // panel's constructor.
        container->show();
        panel = std::make_unique<NotificationPanel>(container.get());
    }

    QPushButton* Button(const QString& text) {
        // Filters by object name first and then by text, as the panel's buttons share one name.
        // The result is null when no text matches.
        for (QPushButton* button : panel->findChildren<QPushButton*>("notifyButton")) {
            if (button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }
    QCheckBox* Check() { return panel->findChild<QCheckBox*>("notifyDismissCheck"); }
    bool Shown() const { return panel->isVisible() && container->isVisible(); }

    // Declared before the panel and so destroyed after it. A QWidget deletes the children it still
    // has, so the reverse order could delete a child panel twice.
    std::unique_ptr<QWidget> container;
    std::unique_ptr<NotificationPanel> panel;
};

TEST_F(NotificationPanelTest, StartsHiddenAndSetNotificationAloneShowsNothing) {
    EXPECT_FALSE(container->isVisible());
    EXPECT_FALSE(panel->isVisible());
    panel->SetNotification(1, "Disk almost full", 1, "https://help.example/");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(container->isVisible());
    panel->ShowNotification();
    EXPECT_TRUE(Shown());
    panel->HideNotification();
    EXPECT_FALSE(container->isVisible());
}

TEST_F(NotificationPanelTest, EachKindShowsItsControls) {
    struct Case {
        int type;
        int infoType;
        bool dismiss;
        bool learnMore;
    };
    // Kind 2 offers no way to dismiss, while the unknown kind 7 behaves like 0 and 1 here. Learn
    // More depends on the second number alone: 0 hides it, 1 and 3 show it, even though the
    // address is empty.
    for (const Case& c : {Case{0, 0, true, false}, Case{1, 1, true, true}, Case{2, 1, false, true},
                          Case{2, 0, false, false}, Case{7, 3, true, true}}) {
        // Joins the two numbers into one label for failures: kind 7 with info type 3 reads 73.
        SCOPED_TRACE(c.type * 10 + c.infoType);
        // The same panel serves all the cases, so controls hidden for kind 2 must come back for
        // kind 7.
        panel->SetNotification(c.type, "Message", c.infoType, {});
        panel->ShowNotification();
        EXPECT_EQ(Button("Dismiss")->isVisible(), c.dismiss);
        EXPECT_EQ(Check()->isVisible(), c.dismiss);
        EXPECT_EQ(Button("Learn More")->isVisible(), c.learnMore);
        panel->HideNotification();
    }
}

TEST_F(NotificationPanelTest, ASilencedKindStaysHiddenWhileOthersShow) {
    panel->SetNotification(1, "Warning one", 0, {});
    panel->ShowNotification();
    // The tick has to be set first, because the click is what stores it.
    Check()->setChecked(true);
    Button("Dismiss")->click();
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(Preferences().NotificationDismissed(Pref::kNotificationWarning));

    panel->SetNotification(1, "Warning two", 0, {});
    // New content clears the tick, so a choice made for an earlier message does not carry over.
    EXPECT_FALSE(Check()->isChecked());
    panel->ShowNotification();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(container->isVisible());
    // An unknown kind is a tip, which is not silenced.
    panel->SetNotification(5, "A tip", 0, {});
    panel->ShowNotification();
    EXPECT_TRUE(Shown());

    // Dismissing without the tick stores false, undoing an earlier true.
    panel->SetNotification(1, "Warning three", 0, {});
    // The banner is still hidden at this point, as warnings are silenced. click() works on a
    // hidden button as long as it is enabled.
    Button("Dismiss")->click();
    EXPECT_FALSE(Preferences().NotificationDismissed(Pref::kNotificationWarning));
    panel->ShowNotification();
    EXPECT_TRUE(Shown());
}

TEST_F(NotificationPanelTest, LearnMoreOpensTheAddressAndKeepsTheBanner) {
    UrlRecorder recorder;
    // Diverts https addresses to the recorder's Open slot, so the test sees the address and no
    // browser starts.
    QDesktopServices::setUrlHandler("https", &recorder, "Open");
    panel->SetNotification(0, "Tip", 1, {});
    panel->ShowNotification();
    Button("Learn More")->click();
    // With an empty address the button is there but opens nothing.
    EXPECT_TRUE(recorder.urls.isEmpty());
    panel->SetNotification(0, "Tip", 1, "https://help.example/tip");
    Button("Learn More")->click();
    // The handler refers to a local object, so it is removed before the recorder goes out of
    // scope.
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_EQ(recorder.urls, QStringList{"https://help.example/tip"});
    EXPECT_TRUE(Shown());
}

// A short message stands beside its icon (the 10 pixels and the row's spacing away) on one line,
// however wide the banner.
TEST_F(NotificationPanelTest, AShortMessageStandsBesideItsIcon) {
    panel->SetNotification(1, "Low disk space", 0, {});
    // Far wider than the short text needs, so a layout that spread the spare width between icon
    // and message would fail the distance check.
    panel->resize(800, panel->sizeHint().height());
    panel->ShowNotification();
    // Applies the layout at once. Otherwise the geometry read below could still be the one from
    // before the resize.
    panel->layout()->activate();
    const QList<QLabel*> labels = panel->findChildren<QLabel*>();
    // Both parts are QLabels: the icon is the one with a pixmap, the message the one with the
    // matching text.
    const auto icon = std::find_if(labels.begin(), labels.end(),
                                   [](QLabel* label) { return !label->pixmap().isNull(); });
    const auto message = std::find_if(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text() == QLatin1String("Low disk space");
    });
    ASSERT_NE(icon, labels.end());
    ASSERT_NE(message, labels.end());
    const int spacing = panel->layout()->spacing();
    // right() is the last pixel inside the rectangle, hence the extra 1. An icon ending at pixel
    // 15 and a message starting at 30 are 30 - 15 - 1 = 14 pixels apart.
    EXPECT_LE((*message)->geometry().left() - (*icon)->geometry().right() - 1, 10 + 2 * spacing);
    // The text itself is not cut.
    EXPECT_GE((*message)->width(), (*message)->maximumWidth());
}

// A message that fits the banner stands on one line in the label's own bold face.
TEST_F(NotificationPanelTest, AMessageThatFitsTheBannerStaysOnOneLine) {
    const QString message =
        QStringLiteral("The display profile could not be read; the preview is shown in sRGB.");
    panel->SetNotification(1, message, 1, {});
    panel->resize(800, panel->sizeHint().height());
    panel->ShowNotification();
    panel->layout()->activate();
    QLabel* label = nullptr;
    for (QLabel* candidate : panel->findChildren<QLabel*>()) {
        if (candidate->text() == message) {
            label = candidate;
        }
    }
    ASSERT_NE(label, nullptr);
    // Measured with the label's own font metrics, so bold text is counted at its real width. A
    // label at least this wide has no need to wrap the message.
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(message));
}

}  // namespace
