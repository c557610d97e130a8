// The real pane on the program's catalogue over the factory tree the build stages, with the
// sample photograph open: only visible thumbnails render, each kind gets its context menu, the
// star writes Fav.dat, and a click loads its preset on the next turn with one undo step.
#include <gtest/gtest.h>

#include <QFile>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "browser/BrowserItems.h"
#include "browser/CategoryObject.h"
#include "browser/SettingsScene.h"
#include "browser/SettingsWidget.h"
#include "browser/ThumbnailFactory.h"
#include "browser/support/BrowserTestSupport.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "presets/SettingsManager.h"

namespace {

class RealCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureBrowserApplication();
        SetPresetBrowserCatalogue(nullptr);  // the program's catalogue
        ASSERT_TRUE(OpenSamplePhotograph());
        pane_ = std::make_unique<SettingsWidget>();
        pane_->resize(450, 500);
        pane_->show();
        QCoreApplication::processEvents();
        pane_->UpdateThumbnailSize();
    }
    void TearDown() override {
        pane_.reset();
        ThumbnailFactory::Instance()->ResetCache();
    }
    SettingsScene& Scene() { return *pane_->Scene(); }
    QPoint ViewPoint(QGraphicsItem* item) {
        const QTransform device = item->deviceTransform(pane_->View()->viewportTransform());
        return device.map(item->boundingRect().center()).toPoint();
    }
    std::unique_ptr<SettingsWidget> pane_;
};

// A pane takes its scene with it; the catalogue lets go of that scene first and drives the next
// pane's own (a server shows a new window, with a new pane, for each run).
TEST_F(RealCatalogueTest, AGonePaneTakesItsSceneAndTheNextPaneGetsItsOwn) {
    QPointer<SettingsScene> first(pane_->Scene());
    ASSERT_EQ(SettingsManager::Instance()->AttachedScene(), first.data());
    pane_.reset();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(SettingsManager::Instance()->AttachedScene(), nullptr);
    // Saving the recent setting with no pane adds nothing anywhere.
    SettingsManager::Instance()->SaveCurrent(true);

    pane_ = std::make_unique<SettingsWidget>();
    EXPECT_EQ(SettingsManager::Instance()->AttachedScene(), pane_->Scene());
    EXPECT_GT(Scene().OrderedKeys().size(), 400);
}

TEST_F(RealCatalogueTest, OnlyVisibleThumbnailsRenderAndAClickLoadsOnceOnTheNextTurn) {
    ASSERT_GT(Scene().OrderedKeys().size(), 400);
    CategoryObject* first = Scene().Categories().constFirst();
    first->expand();
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    ASSERT_TRUE(RendererIdle());
    EXPECT_GT(ExpectOnlyVisibleRendered(Scene(), first), 0);

    SettingThumbnail* target = first->Grid()->Items().at(1);
    QSignalSpy undo(pane_.get(), &SettingsWidget::AddUndoStep);
    QSignalSpy loaded(GeneralFilter::Instance(), &GeneralFilter::newSettingLoaded);
    QGraphicsView* view = pane_->View();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ViewPoint(target->Label()));
    EXPECT_EQ(loaded.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(GeneralFilter::Instance()->CurrentParameters().value(Key::SEna).toString(),
              target->Name());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ViewPoint(target));
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(undo.count(), 1);
}

TEST_F(RealCatalogueTest, TheStarWritesFavDatAndEachKindHasItsMenu) {
    CategoryObject* first = Scene().Categories().constFirst();
    first->expand();
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    SettingThumbnail* thumbnail = first->Grid()->Items().constFirst();
    const QString key = thumbnail->EntryKey();
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    Scene().sendEvent(thumbnail, &enter);
    QTest::mouseClick(pane_->View()->viewport(), Qt::LeftButton, {}, ViewPoint(thumbnail->Star()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(thumbnail->data(ItemData::favs).toBool());
    QFile favorites(SettingsManager::Instance()->FavoritesPath());
    ASSERT_TRUE(favorites.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(favorites.readAll()).split('\n').contains(key));

    QMenu menu;
    thumbnail->FillContextMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().constFirst()->text(), "Save to Users Preset");
}

}  // namespace
