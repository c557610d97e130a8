// The presets pane: its stored width and column count, the delete button's place in the title
// row, the collapse-all button, and the search line's button.
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "browser/CategoryObject.h"
#include "browser/LineEditWithButton.h"
#include "browser/SettingsScene.h"
#include "browser/SettingsWidget.h"
#include "browser/support/BrowserTestSupport.h"
#include "system/ProductInfo.h"
#include "system/UsageValues.h"

namespace {

// Builds real panes over a small preset catalogue and checks them through their widgets, the
// stored settings and the usage counters. SetUp empties the settings group, so a test begins with
// no stored width or column count and must store its values before it constructs a pane. A pane
// also writes settings back, so one pane's leftovers reach the next within a test. The usage
// counters are not reset by the fixture; a test that reads one first sets or removes it.
class SettingsWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureBrowserApplication();
        CloseImages();
        QSettings store(CompanyName(), ProductNameWithVersion());
        store.remove(QStringLiteral("FilterDialog"));
    }
    // Each access opens its own QSettings on the same organisation and product names as SetUp; a
    // differing name would reach another store and escape the cleanup.
    void Store(const char* key, const QVariant& value) {
        QSettings store(CompanyName(), ProductNameWithVersion());
        store.setValue(QStringLiteral("FilterDialog/") + key, value);
    }
    QVariant Stored(const char* key) {
        QSettings store(CompanyName(), ProductNameWithVersion());
        return store.value(QStringLiteral("FilterDialog/") + key);
    }
    CatalogueDouble catalogue_;
};

TEST_F(SettingsWidgetTest, StoredWidthGivesTheHint) {
    // Widths below 100 are raised to it: 80 gives 100, and so does "wide", which is no number. An
    // invalid QVariant stands for a missing key, which gives 450 instead.
    const struct {
        QVariant stored;
        int width;
    } cases[] = {{80, 100}, {0, 100}, {"wide", 100}, {QVariant(), 450}, {101, 101}, {320, 320}};
    for (const auto& c : cases) {
        if (c.stored.isValid()) {
            Store("SettingsWidgetWidth", c.stored);
        } else {
            // The key has to be removed here, because the pane of the previous round wrote its own
            // width when it was destroyed.
            QSettings(CompanyName(), ProductNameWithVersion())
                .remove(QStringLiteral("FilterDialog/SettingsWidgetWidth"));
        }
        SettingsWidget pane;
        EXPECT_EQ(pane.sizeHint(), QSize(c.width, 500)) << c.stored.toString().toStdString();
    }
    {
        // The inner scope ends the pane's life before the stored width is read.
        SettingsWidget pane;
        pane.resize(377, 600);
    }
    EXPECT_EQ(Stored("SettingsWidgetWidth").toInt(), 377);  // written at destruction
}

TEST_F(SettingsWidgetTest, StoredColumnCountSurvivesConstructionUncounted) {
    // A stored 5 is no valid count: the pane falls back to 2 and writes that back. The tooltip
    // names the count a click would switch to, not the current one.
    const struct {
        int stored, columns;
        const char* tip;
    } cases[] = {{2, 2, "Show thumbnails in three columns"},
                 {3, 3, "Show thumbnails in two columns"},
                 {5, 2, "Show thumbnails in three columns"}};
    for (const auto& c : cases) {
        Store("PresetNumberColumns", c.stored);
        // The leftover 4 must be gone after construction, so the click below yields 1 rather than
        // 5.
        UsageCounters()[QStringLiteral("ToggleNumberColumns")] = 4;
        SettingsWidget pane;
        EXPECT_EQ(pane.Scene()->Columns(), c.columns);
        EXPECT_EQ(Stored("PresetNumberColumns").toInt(), c.columns);
        EXPECT_EQ(pane.ColumnsButton()->toolTip(), c.tip);
        EXPECT_FALSE(UsageCounters().contains(QStringLiteral("ToggleNumberColumns")));
        pane.ColumnsButton()->click();
        EXPECT_EQ(UsageCounters().value(QStringLiteral("ToggleNumberColumns")), 1);
        EXPECT_EQ(pane.Scene()->Columns(), c.columns == 3 ? 2 : 3);
    }
}

TEST_F(SettingsWidgetTest, TheDeleteButtonLeavesASpacingInItsPlace) {
    catalogue_.presets = {{">/A__f.f1s", "A", "f", 0, false, false},
                          {">/A__g.f1s", "A", "g", 0, false, false},
                          {"</A__u.f1s", "A", "u", 0, true, false}};
    SettingsWidget pane;
    // Taken before any selection, as the baseline for the spacing that comes and goes with the
    // button.
    const int items = pane.TitleRow()->count();
    pane.Scene()->SelectByKey(">/A__f.f1s");
    pane.Scene()->SelectByKey(">/A__g.f1s");
    EXPECT_TRUE(pane.DeleteButton()->isHidden());
    EXPECT_EQ(pane.TitleRow()->count(), items + 1);  // one spacing for two factory selections
    ASSERT_NE(pane.TitleRow()->itemAt(2)->spacerItem(), nullptr);
    pane.Scene()->SelectByKey("</A__u.f1s");
    EXPECT_FALSE(pane.DeleteButton()->isHidden());
    EXPECT_EQ(pane.TitleRow()->count(), items);
    pane.ClearSelection();
    EXPECT_TRUE(pane.DeleteButton()->isHidden());
    EXPECT_TRUE(pane.Scene()->SelectedKey().isEmpty());
    EXPECT_FALSE(pane.Scene()->SelectionFrame()->isVisible());
}

TEST_F(SettingsWidgetTest, CollapseAllClosesEveryCategoryAndCountsOnce) {
    SettingsWidget pane;
    pane.resize(450, 600);
    pane.show();
    pane.UpdateThumbnailSize();
    // Cleared so that the final 1 can come only from the single click, however many categories it
    // closes.
    UsageCounters().remove(QStringLiteral("CollapseAll"));
    for (CategoryObject* category : pane.Scene()->Categories().mid(0, 3)) {
        category->expand();
    }
    // Expanding and collapsing are animated, so the test waits before the click and again before
    // it reads the collapsed state.
    ASSERT_TRUE(WaitFor([&pane] { return !pane.Scene()->AnyCategoryAnimating(); }));
    pane.CollapseButton()->click();
    ASSERT_TRUE(WaitFor([&pane] { return !pane.Scene()->AnyCategoryAnimating(); }));
    for (CategoryObject* category : pane.Scene()->Categories()) {
        EXPECT_TRUE(category->isCollapsed()) << category->Name().toStdString();
    }
    EXPECT_EQ(UsageCounters().value(QStringLiteral("CollapseAll")), 1);
}

TEST_F(SettingsWidgetTest, TheSearchButtonClearsAndSwapsItsIcon) {
    LineEditWithButton line;
    QToolButton* button = line.ClearButton();
    EXPECT_EQ(button->objectName(), "ClearSearchButton");
    const QImage search = QPixmap(":/icons/search.png").toImage();
    const QImage clear = QPixmap(":/icons/clear.png").toImage();
    // Two null images compare equal, so without these checks missing icons would let the
    // comparisons below pass.
    ASSERT_FALSE(search.isNull());
    ASSERT_FALSE(clear.isNull());
    EXPECT_EQ(button->icon().pixmap(search.size()).toImage(), search);
    line.setText("mono");
    EXPECT_EQ(button->icon().pixmap(clear.size()).toImage(), clear);
    button->click();
    EXPECT_TRUE(line.text().isEmpty());
    EXPECT_EQ(button->icon().pixmap(search.size()).toImage(), search);
    line.resize(200, 30);
    line.show();
    QCoreApplication::processEvents();
    EXPECT_LE(button->geometry().right(), line.width() - 1);
    EXPECT_GE(line.minimumWidth(), button->sizeHint().height());
}

TEST_F(SettingsWidgetTest, SelectSettingShowsAKnownPresetAndAsksForNeutralOtherwise) {
    catalogue_.presets = {{">/A__f.f1s", "A", "f", 0, false, false}};
    SettingsWidget pane;
    int neutral = 0;
    QObject::connect(&pane, &SettingsWidget::LoadNeutralSetting, [&neutral] { ++neutral; });
    pane.SelectSetting("A", "f", false);
    EXPECT_EQ(pane.Scene()->SelectedKey(), ">/A__f.f1s");
    EXPECT_EQ(neutral, 0);
    // No catalogue entry matches "gone", so the signal fires once; the known preset above was
    // selected without it.
    pane.SelectSetting("A", "gone", false);
    EXPECT_EQ(neutral, 1);
}

}  // namespace
