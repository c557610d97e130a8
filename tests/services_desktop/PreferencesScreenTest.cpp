// The preferences dialog and the notification banner on a real X server under the dark style
// sheet: screenshots in English and under a Japanese locale, and the banner in a small host
// that plays the editor window's container.
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <optional>

#include <gtest/gtest.h>

#include "DesktopTestSupport.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "services/NotificationPanel.h"
#include "services/PreferencesDialog.h"
#include "tools/JapaneseTranslation.h"

namespace {

// Plays the window's central area: a container for the banner above the preview.
class BannerHost : public QWidget {
public:
    BannerHost() {
        resize(900, 360);
        auto* layout = new QVBoxLayout(this);
        notifications = new QWidget;
        notifications->setObjectName("notificationsWidget");
        auto* grid = new QGridLayout(notifications);
        panel = new NotificationPanel(notifications);
        panel->setMaximumWidth(800);
        grid->addWidget(panel, 0, 0);
        layout->addWidget(notifications);
        auto* preview = new QLabel("preview");
        preview->setAlignment(Qt::AlignCenter);
        preview->setMinimumHeight(200);
        layout->addWidget(preview, 1);
    }
    QWidget* notifications;
    NotificationPanel* panel;
};

// Colours pass through the image source unchanged.
class IdentityHost : public FakeHostAdapter {
public:
    void ConvertColor(int, const HostColor& in, int, HostColor& out) override { out = in; }
};

TEST(PreferencesScreen, DialogAndBannerInBothLanguages) {
    App();
    IdentityHost host;
    host.hostKind = 1;
    IGeneralFilter* context = CreateGeneralFilter(&host, 0);
    for (const auto& [japanese, suffix] : {std::pair{false, "en"}, std::pair{true, "ja"}}) {
        std::optional<ScopedJapanese> language;
        if (japanese) {
            language.emplace();
            ASSERT_TRUE(language->Loaded());
        }
        ScopedInterfaceFont font;
        PreferencesDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The layout follows its contents.
        EXPECT_EQ(dialog.size(), dialog.sizeHint());
        SaveScreenshot(&dialog, QStringLiteral("preferences_%1.png").arg(suffix));

        BannerHost banner;
        banner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
        EXPECT_FALSE(banner.notifications->isVisible());
        banner.panel->SetNotification(
            1, "The display profile could not be read; the preview is shown in sRGB.", 1,
            "https://help.example/");
        banner.panel->ShowNotification();
        EXPECT_TRUE(QTest::qWaitFor([&] { return banner.panel->isVisible(); }, 5000));
        EXPECT_LE(banner.panel->width(), 800);
        SaveScreenshot(&banner, QStringLiteral("notification_%1.png").arg(suffix));
    }
    DestroyGeneralFilter(context);
}

}  // namespace
