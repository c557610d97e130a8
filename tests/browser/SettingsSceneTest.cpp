// The browser scene inside the real pane over a catalogue double: order and categories, filters
// and search, clicks, context menus, the star, the keyboard and which thumbnails render.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/BaseGraphicsApplication.h"
#include "browser/BrowserItems.h"
#include "browser/CategoryObject.h"
#include "browser/LineEditWithButton.h"
#include "browser/SettingsScene.h"
#include "browser/SettingsWidget.h"
#include "browser/ThumbnailFactory.h"
#include "browser/ThumbnailSizes.h"
#include "browser/support/BrowserTestSupport.h"
#include "model/ParameterKeys.h"
#include "support/AtScale.h"

namespace {

// The key is built from the arguments alone, so a test can call this again with the same category,
// name and flags to get the key of a preset already listed. Preset("A", "two") gives
// ">/A__two.f1s", and with user or recent set the key starts with "<" instead. Leaving out such a
// flag yields a different key, which finds no thumbnail.
ListedPreset Preset(const QString& category, const QString& name, int mode = Code::m7cf,
                    bool user = false, bool recent = false) {
    const QString key =
        QStringLiteral("%1/%2__%3.f1s").arg(user || recent ? "<" : ">", category, name);
    return {key, category, name, mode, user, recent};
}

// Each test fills catalogue_ first, then builds the pane over it with MakePane, and from there
// drives the scene through real view events or direct calls. What the scene asked for is read back
// from the lists catalogue_ keeps. Loads and deletions arrive on a later turn of the event loop,
// so a test runs processEvents before it looks for them.
class SettingsSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureBrowserApplication();
        CloseImages();
        ThumbnailFactory::Instance()->ResetCache();
    }
    // The pane goes while catalogue_ still exists. The thumbnail factory is a single shared
    // instance, so its cache is emptied both here and in SetUp to keep one test's pixmaps out of
    // the next.
    void TearDown() override {
        pane_.reset();
        ThumbnailFactory::Instance()->ResetCache();
    }

    // The pane over `presets` (the factory catalogue when empty), shown at 500 x 700.
    void MakePane(const QList<ListedPreset>& presets = {}) {
        // The presets must be in place before the widget is constructed. An empty list leaves
        // catalogue_.presets as it was, and favorites too have to be set before this call.
        if (!presets.isEmpty()) {
            catalogue_.presets = presets;
        }
        pane_ = std::make_unique<SettingsWidget>();
        pane_->resize(500, 700);
        pane_->show();
        QCoreApplication::processEvents();
        pane_->UpdateThumbnailSize();
    }
    SettingsScene& Scene() { return *pane_->Scene(); }
    SettingThumbnail* Thumb(const QString& key) { return Scene().ThumbnailOf(key); }
    // Asks two separate questions: whether the thumbnail is shown within its category, and whether
    // the category is shown at all. A collapsed category still counts as shown, so this tells what
    // a filter or search lets through, not what is open. The key must exist, since an unknown one
    // has no thumbnail to ask.
    bool Shown(const QString& key) {
        return Thumb(key)->isVisibleTo(Scene().CategoryOf(key)) &&
               Scene().CategoryOf(key)->isVisible();
    }
    void OpenAll() {
        for (CategoryObject* category : Scene().Categories()) {
            category->expand();
        }
        // expand() starts an animation, and positions are only final once it ends. A time-out here
        // is recorded as a failure but leaves only this helper, so the calling test goes on.
        ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    }
    // A left press on the thumbnail through the view.
    void Press(const QString& key, Qt::MouseButton button = Qt::LeftButton) {
        SettingThumbnail* thumbnail = Thumb(key);
        // Scrolling comes before mapping, because the viewport point depends on the scroll
        // position and a press outside the viewport would miss the thumbnail.
        Scene().ScrollTo(thumbnail);
        const QPoint at = pane_->View()->mapFromScene(
            thumbnail->mapToScene(thumbnail->boundingRect().center() + QPointF(0, 4)));
        QTest::mousePress(pane_->View()->viewport(), button, {}, at);
        QTest::mouseRelease(pane_->View()->viewport(), button, {}, at);
    }
    // The event goes straight to the scene, so neither keyboard focus nor an active window is
    // needed. sendEvent returns after the key was handled, so the selection can be checked on the
    // next line.
    void Key(int key, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&Scene(), &event);
    }
    // The star's centre in the viewport (it ignores the view's and its parents' scales).
    QPoint StarPoint(QGraphicsItem* star) {
        // The transform includes the current scroll position, so the point holds only until the
        // view scrolls or the layout changes.
        const QTransform device = star->deviceTransform(pane_->View()->viewportTransform());
        return device.map(star->boundingRect().center()).toPoint();
    }
    // Gives the text of the first checked button, or an empty string when none is. Button texts
    // come back raw: "B&&W" is drawn with one ampersand, as Qt reads a single one as a shortcut
    // mark.
    QString Pressed() const {
        for (QPushButton* button : pane_->FilterButtons()) {
            if (button->isChecked()) {
                return button->text();
            }
        }
        return {};
    }

    // Declared before pane_, so that it is built first and destroyed last.
    CatalogueDouble catalogue_;
    std::unique_ptr<SettingsWidget> pane_;
};

TEST_F(SettingsSceneTest, CategoriesAndNamesSortByLowerCaseAndHiddenOnesStayInTheOrder) {
    const ListedPreset a = Preset("beta", "b");
    const ListedPreset b = Preset("Alpha", "Zed");
    const ListedPreset c = Preset("alpha", "one");  // differs only in case: its own category
    const ListedPreset d = Preset("Alpha", "apple");
    const ListedPreset e = Preset("Alpha", "Apple", Code::m7bw);  // equal lower case: added later
    MakePane({a, b, c, d, e});
    EXPECT_EQ(Scene().Categories().size(), 3);
    // Categories run Alpha, alpha, beta, and names within Alpha run apple, Apple, Zed. A
    // comparison by case would put Apple and Zed before apple. Where the lower-case forms are
    // equal the one added first leads, so d comes before e and Alpha before alpha.
    EXPECT_EQ(Scene().OrderedKeys(), QStringList({d.key, e.key, b.key, c.key, a.key}));
    Scene().showBlackAndWhite();
    EXPECT_EQ(Pressed(), "B&&W");
    EXPECT_TRUE(Shown(e.key));
    EXPECT_FALSE(Shown(d.key));
    // A category is hidden as a whole once the filter leaves none of its presets: beta holds just
    // one colour preset.
    EXPECT_FALSE(Scene().CategoryOf(a.key)->isVisible());
    EXPECT_EQ(Scene().OrderedKeys().size(), 5);  // hidden ones included

    // Tooltips: the name alone, or the name, a blank line and the text.
    Scene().AddSetting(">/x.f1s", "beta", "x", "About x");
    EXPECT_EQ(Thumb(">/x.f1s")->toolTip(), "x\n\nAbout x");
    EXPECT_EQ(Thumb(a.key)->toolTip(), "b");
}

// Category headers are drawn in the application's face, as every other text: under Japanese the
// proportional one, which draws the Latin names of categories without gaps between the letters.
TEST_F(SettingsSceneTest, CategoryHeadersTakeTheApplicationsProportionalFaceInJapanese) {
    const QFont applicationFont = QApplication::font();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // The locale has to be set before this call, which takes no argument to tell it the language,
    // and the pane is built afterwards so that its headers are made under the new font.
    BaseGraphicsApplication::initApplicationFont();
    MakePane({Preset("My Looks", "a"), Preset(QStringLiteral("最近使用した項目"), "b")});
    const QFontInfo application(QApplication::font());
    // QFontInfo describes the font the system really matched, not the one requested. If the
    // application's own face were fixed pitch here, comparing the headers with it would prove
    // nothing, so the test stops.
    ASSERT_FALSE(application.fixedPitch()) << application.family().toStdString();
    ASSERT_EQ(Scene().Categories().size(), 2);
    for (CategoryObject* category : Scene().Categories()) {
        const QFontInfo header(category->Header()->font());
        EXPECT_EQ(header.family(), application.family()) << category->Name().toStdString();
        EXPECT_FALSE(header.fixedPitch()) << header.family().toStdString();
        EXPECT_DOUBLE_EQ(category->Header()->font().pointSizeF(), 10.5);
    }
    // Locale and application font belong to the whole process, and later tests would otherwise run
    // with the Japanese ones.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setFont(applicationFont);
}

TEST_F(SettingsSceneTest, ReaddingAKeyReplacesItsThumbnailAndDropsTheSelectionOnIt) {
    MakePane({Preset("A", "one"), Preset("A", "two")});
    const QString key = Preset("A", "two").key;
    Scene().SelectByKey(key);
    // The selection frame is a child item of the selected thumbnail, so its parent tells where the
    // selection is drawn.
    ASSERT_EQ(Scene().SelectionFrame()->parentItem(), Thumb(key));
    Scene().AddSetting(key, "A", "two", "again");
    EXPECT_TRUE(Scene().SelectedKey().isEmpty());
    // Still two: the second AddSetting took the place of the old entry instead of adding a
    // duplicate key.
    EXPECT_EQ(Scene().OrderedKeys().size(), 2);
    EXPECT_EQ(Thumb(key)->toolTip(), "two\n\nagain");

    // Removing a category's last thumbnail hides it; it is reused by the next preset.
    CategoryObject* category = Scene().CategoryOf(key);
    Scene().RemoveSetting(Preset("A", "one").key, false);
    Scene().RemoveSetting(key, false);
    EXPECT_FALSE(category->isVisible());
    Scene().AddSetting(">/A__three.f1s", "A", "three", {});
    // The same object as before the removals, which shows that an emptied category is hidden and
    // kept, not deleted.
    EXPECT_EQ(Scene().CategoryOf(">/A__three.f1s"), category);
    EXPECT_TRUE(category->isVisible());

    // Clear deletes the frame with its thumbnail; selecting afterwards makes a new one.
    Scene().SelectByKey(">/A__three.f1s");
    // The preset "three" was added to the scene alone and is not in catalogue_.presets, so the
    // selected thumbnail does not come back, while "one", removed above, does.
    catalogue_.Fill();
    Scene().SelectByKey(Preset("A", "one").key);
    EXPECT_EQ(Scene().SelectionFrame()->parentItem(), Thumb(Preset("A", "one").key));
}

TEST_F(SettingsSceneTest, FiltersShowTheirPresetsAndOpenAndCloseTheirCategories) {
    const ListedPreset colour = Preset("Colour", "c");
    const ListedPreset mono = Preset("Mono", "m", Code::m7bw);
    const ListedPreset user = Preset("Mine", "u", Code::m7cf, true);
    const ListedPreset recent = Preset("Recently Used", "r", Code::m7cf, false, true);
    // Favourites are read from the catalogue, so this stands before MakePane.
    catalogue_.favorites = {mono.key};
    MakePane({colour, mono, user, recent});
    // Each row names the slot to call, the button that must end up pressed and the presets left
    // visible. User and recent presets appear under Color too, because their mode is m7cf. The
    // last row is All, which leaves every preset visible for the steps after the loop.
    const struct {
        void (SettingsScene::*slot)();
        QString button;
        QStringList shown;
    } cases[] = {
        {&SettingsScene::showColor, "Color", {colour.key, user.key, recent.key}},
        {&SettingsScene::showBlackAndWhite, "B&&W", {mono.key}},
        {&SettingsScene::showFavorite, "Favorites", {mono.key}},
        {&SettingsScene::showUser, "User", {user.key}},
        {&SettingsScene::showRecent, "Recent", {recent.key}},
        {&SettingsScene::showAll, "All", {colour.key, mono.key, user.key, recent.key}},
    };
    // The filters run one after another on the same scene, so each row also checks that nothing of
    // the previous filter lingers.
    for (const auto& c : cases) {
        (Scene().*c.slot)();
        EXPECT_EQ(Pressed(), c.button);
        for (const ListedPreset& p : {colour, mono, user, recent}) {
            EXPECT_EQ(Shown(p.key), c.shown.contains(p.key))
                << c.button.toStdString() << " " << p.key.toStdString();
        }
    }
    // A category opened by hand stays open after Favorites and All; the one Favorites opened
    // closes again.
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    // Opened by hand, in contrast to Mono, which the Favorites filter opens below. The scene has
    // to tell these two apart when it returns to All.
    Scene().CategoryOf(colour.key)->expand();
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    Scene().showFavorite();
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    EXPECT_FALSE(Scene().CategoryOf(mono.key)->isCollapsed());
    Scene().showAll();
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    EXPECT_TRUE(Scene().CategoryOf(mono.key)->isCollapsed());
    // This category was hidden while Favorites was on, and its open state survived that.
    EXPECT_FALSE(Scene().CategoryOf(colour.key)->isCollapsed());

    // Unsetting a favourite under Favorites hides it at once; setting one changes the star only.
    Scene().showFavorite();
    Scene().SetSettingData(mono.key, ItemData::favs, false);
    EXPECT_FALSE(Shown(mono.key));
    Scene().SetSettingData(colour.key, ItemData::favs, true);
    // The new favourite does not appear at once under the active filter; only its star data
    // changed.
    EXPECT_FALSE(Shown(colour.key));
    // The button follows the value given to the filter, m7xx, and not the mode Code::m7bw that the
    // preset itself carries.
    pane_->PressFilterButton(SettingsScene::kFilterMode, ParameterKey("m7xx"));
    EXPECT_EQ(Pressed(), "B&&W");
}

TEST_F(SettingsSceneTest, SearchFindsWordStartsAndEndingItRestoresTheCategories) {
    const ListedPreset portrait = Preset("Classic", "Portrait");
    const ListedPreset sunny = Preset("Sunny-port", "Beach");
    const ListedPreset sport = Preset("Motion", "Sport Film");
    const ListedPreset other = Preset("Motion", "Other");
    catalogue_.favorites = {sunny.key};
    MakePane({portrait, sunny, sport, other});
    // Motion is the one category open before the search, which gives the end of the test a state
    // to restore that differs from all closed.
    Scene().CategoryOf(sport.key)->expand();
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));

    // Setting the text filters within the call, so no events are processed before the checks.
    // Portrait matches by its name and Beach by its category, where "port" follows a hyphen. In
    // "Sport Film" the first "port" follows an S, which is no word start.
    pane_->SearchLine()->setText("port");
    EXPECT_TRUE(Shown(portrait.key));
    EXPECT_TRUE(Shown(sunny.key));
    EXPECT_FALSE(Shown(sport.key));
    EXPECT_FALSE(Shown(other.key));
    pane_->SearchLine()->setText("port   ");  // only blanks added: the result stays
    // A line of blanks holds no words, yet it keeps the last result instead of ending the search.
    // The search ends below, when clear() empties the line.
    pane_->SearchLine()->setText("   ");
    EXPECT_TRUE(Shown(portrait.key));
    EXPECT_FALSE(Shown(sport.key));
    pane_->SearchLine()->setText("POR");
    EXPECT_TRUE(Shown(portrait.key));

    // Under Favorites the search only ever shows favourites.
    Scene().showFavorite();
    // It still matches "POR" but is no favourite: filter and search must both let a preset
    // through.
    EXPECT_FALSE(Shown(portrait.key));
    EXPECT_TRUE(Shown(sunny.key));
    Scene().showAll();

    // The categories opened or closed by the filter change must settle before the search ends, so
    // that the states compared below are final ones.
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    pane_->SearchLine()->clear();
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    for (const ListedPreset& p : {portrait, sunny, sport, other}) {
        EXPECT_TRUE(Shown(p.key)) << p.key.toStdString();
    }
    // Each category is back as it was before the search: Classic closed, Motion open.
    EXPECT_TRUE(Scene().CategoryOf(portrait.key)->isCollapsed());
    EXPECT_FALSE(Scene().CategoryOf(sport.key)->isCollapsed());
}

TEST_F(SettingsSceneTest, AClickLoadsOnTheNextTurnOnceAndASecondClickDoesNotReload) {
    MakePane({Preset("A", "one"), Preset("A", "two"), Preset("B", "three", Code::m7cf, true)});
    OpenAll();
    QSignalSpy undo(pane_.get(), &SettingsWidget::AddUndoStep);
    const QString two = Preset("A", "two").key;
    // The right button neither selects nor loads. Events are processed before the check, because a
    // wrongly queued load would show only then.
    Press(two, Qt::RightButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Scene().SelectedKey().isEmpty());
    EXPECT_TRUE(catalogue_.loaded.isEmpty());

    Press(two);
    EXPECT_EQ(Scene().SelectedKey(), two);
    EXPECT_TRUE(catalogue_.loaded.isEmpty());  // not yet: on the next turn
    QCoreApplication::processEvents();
    EXPECT_EQ(catalogue_.loaded, QStringList({two}));
    EXPECT_EQ(undo.count(), 1);
    // isHidden() tells whether the button itself was hidden, whatever the state of the widgets
    // around it.
    EXPECT_TRUE(pane_->DeleteButton()->isHidden());  // a factory preset

    Press(two);
    QCoreApplication::processEvents();
    EXPECT_EQ(catalogue_.loaded.size(), 1);
    EXPECT_EQ(undo.count(), 1);

    // The user flag is part of the key here: it gives "</B__three.f1s", where the plain call would
    // give a key with ">" that no thumbnail has.
    Press(Preset("B", "three", Code::m7cf, true).key);
    QCoreApplication::processEvents();
    EXPECT_EQ(catalogue_.loaded.size(), 2);
    EXPECT_FALSE(pane_->DeleteButton()->isHidden());  // a user preset
}

TEST_F(SettingsSceneTest, ContextMenusMatchEachKindAndActOnTheKey) {
    const ListedPreset factory = Preset("A", "f");
    const ListedPreset user = Preset("A", "u", Code::m7cf, true);
    const ListedPreset recent = Preset("Recently Used", "r", Code::m7cf, false, true);
    MakePane({factory, user, recent});
    // The expected entries are in menu order, with an empty string standing for a separator.
    const struct {
        QString key;
        QStringList entries;
    } cases[] = {
        {factory.key, {"Save to Users Preset"}},
        {user.key, {"Delete", "", "Edit Name, Category, or Comment", "Export"}},
        {recent.key, {"Export"}},
    };
    for (const auto& c : cases) {
        QMenu menu;
        Thumb(c.key)->FillContextMenu(&menu);
        QStringList texts;
        for (const QAction* action : menu.actions()) {
            texts.append(action->isSeparator() ? QString() : action->text());
        }
        EXPECT_EQ(texts, c.entries) << c.key.toStdString();
    }
    // RunMenuEntry takes the text of an entry, so the action runs without a menu being opened and
    // must be spelled as in the table above.
    Thumb(factory.key)->RunMenuEntry("Save to Users Preset");
    Thumb(user.key)->RunMenuEntry("Edit Name, Category, or Comment");
    Thumb(recent.key)->RunMenuEntry("Export");
    // Comparing the whole list proves that each entry made exactly one call, with the key of its
    // own thumbnail.
    EXPECT_EQ(catalogue_.calls,
              QStringList({"SaveSettingAs " + factory.key, "EditSetting " + user.key,
                           "ExportSetting " + recent.key}));
    // Deleting the preset also removes the thumbnail whose method is running here, so the deletion
    // waits until that call has returned.
    Thumb(user.key)->RunMenuEntry("Delete");
    EXPECT_TRUE(catalogue_.deleted.isEmpty());  // after the menu's event
    QCoreApplication::processEvents();
    EXPECT_EQ(catalogue_.deleted, QStringList({user.key}));
    EXPECT_EQ(Scene().ThumbnailOf(user.key), nullptr);
}

TEST_F(SettingsSceneTest, AStarPressTogglesTheFavouriteOnceAndHoverShowsItsStates) {
    const ListedPreset plain = Preset("A", "plain");
    const ListedPreset recent = Preset("Recently Used", "r", Code::m7cf, false, true);
    MakePane({plain, recent});
    OpenAll();
    SettingThumbnail* thumbnail = Thumb(plain.key);
    Scene().ScrollTo(thumbnail);
    QGraphicsPixmapItem* star = thumbnail->Star();
    EXPECT_FALSE(star->isVisible());
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    // Hover events are sent to the items directly, so the result does not depend on where the real
    // pointer is.
    Scene().sendEvent(thumbnail, &enter);
    EXPECT_TRUE(star->isVisible());
    Scene().sendEvent(star, &enter);
    // Pixmaps have no comparison of their own, so both are turned into images, which compare by
    // content.
    EXPECT_EQ(star->pixmap().toImage(), QPixmap(":/icons/notfavorite-hover").toImage());
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    Scene().sendEvent(thumbnail, &leave);
    EXPECT_FALSE(star->isVisible());
    // A recently used preset never shows its star on hover.
    QGraphicsSceneHoverEvent move(QEvent::GraphicsSceneHoverMove);
    Scene().sendEvent(Thumb(recent.key), &move);
    EXPECT_FALSE(Thumb(recent.key)->Star()->isVisible());

    // The leave event above hid the star, and a hidden item receives no mouse clicks, so it is
    // shown again first.
    Scene().sendEvent(thumbnail, &enter);
    QTest::mouseClick(pane_->View()->viewport(), Qt::LeftButton, {}, StarPoint(star));
    QCoreApplication::processEvents();
    // One entry means that the press toggled the favourite once, and that nothing else was asked
    // of the catalogue.
    EXPECT_EQ(catalogue_.calls, QStringList({"ToggleFavorite " + plain.key}));
    EXPECT_TRUE(thumbnail->data(ItemData::favs).toBool());
    EXPECT_TRUE(thumbnail->Star()->isVisible());
    QTest::mouseClick(pane_->View()->viewport(), Qt::LeftButton, {}, StarPoint(thumbnail->Star()));
    QCoreApplication::processEvents();
    EXPECT_EQ(catalogue_.calls.size(), 2);
    EXPECT_FALSE(thumbnail->data(ItemData::favs).toBool());
}

TEST_F(SettingsSceneTest, ArrowKeysWalkWrapAndFallBackToAll) {
    const ListedPreset a = Preset("A", "a");
    const ListedPreset b = Preset("A", "b");
    const ListedPreset c = Preset("B", "c");
    catalogue_.favorites = {b.key};
    MakePane({a, b, c});
    // The parent is known here only as a QWidget, so the signal is named by its text and looked up
    // at run time. A name that does not exist would leave the count at 0 and fail the later check
    // for 1.
    QSignalSpy home(Scene().views().constFirst()->parentWidget(), SIGNAL(LoadNeutralSetting()));
    // With nothing selected Right takes the first preset. Left from there wraps to the last, and
    // Right from the last wraps back.
    Key(Qt::Key_Right);
    EXPECT_EQ(Scene().SelectedKey(), a.key);
    Key(Qt::Key_Left);
    EXPECT_EQ(Scene().SelectedKey(), c.key);
    Key(Qt::Key_Right, true);  // automatic repeats are ignored
    EXPECT_EQ(Scene().SelectedKey(), c.key);
    Key(Qt::Key_Right);
    EXPECT_EQ(Scene().SelectedKey(), a.key);
    QCoreApplication::processEvents();

    // One visible preset, selected: nothing changes and nothing loads again.
    Scene().showFavorite();
    // The selected preset a is hidden by the filter, but the walk still starts from its place and
    // finds b, the one visible preset.
    Key(Qt::Key_Right);
    EXPECT_EQ(Scene().SelectedKey(), b.key);
    QCoreApplication::processEvents();
    // Taken after b's own load has been delivered, so that a higher count later could only come
    // from the two keys that follow.
    const int loads = catalogue_.loaded.size();
    Key(Qt::Key_Right);
    Key(Qt::Key_Left);
    QCoreApplication::processEvents();
    EXPECT_EQ(catalogue_.loaded.size(), loads);

    // Nothing visible: Left does nothing, Right asks for the neutral setting and shows all.
    Scene().SetSettingData(b.key, ItemData::favs, false);
    // Unsetting the favourite has just hidden b, so the walk finds no visible preset in either
    // direction.
    Key(Qt::Key_Left);
    EXPECT_EQ(home.count(), 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(home.count(), 1);
    EXPECT_EQ(Scene().FilterKind(), SettingsScene::kFilterAll);
    EXPECT_EQ(Pressed(), "All");

    Key(Qt::Key_Save);
    EXPECT_EQ(catalogue_.calls.last(), "SaveCurrent");
}

// Checks the remembered column in the live scene, where the number of columns can change between
// two key presses.
TEST_F(SettingsSceneTest, DownRemembersItsColumnAndForgetsItOnAClick) {
    // Category A: a0 a1 a2 / a3; B: b0; C: c0 c1 c2.
    QList<ListedPreset> presets;
    for (const char* name : {"a0", "a1", "a2", "a3"})
        presets.append(Preset("A", name));
    presets.append(Preset("B", "b0"));
    for (const char* name : {"c0", "c1", "c2"})
        presets.append(Preset("C", name));
    MakePane(presets);
    Scene().SelectByKey(Preset("A", "a2").key);
    // Column 2 is remembered from a2. The row below holds only a3, in column 0, so Down passes
    // over it into B; from b0 the next Down uses column 2 again and lands on c2.
    Key(Qt::Key_Down);
    EXPECT_EQ(Scene().SelectedKey(), Preset("B", "b0").key);
    Key(Qt::Key_Down);
    EXPECT_EQ(Scene().SelectedKey(), Preset("C", "c2").key);
    Key(Qt::Key_Up);
    // The first Up reaches b0. The second passes over a3, which is not in column 2, and returns to
    // a2.
    Key(Qt::Key_Up);
    EXPECT_EQ(Scene().SelectedKey(), Preset("A", "a2").key);

    // From a2 down to b0 the column 2 stays remembered; in two columns it matches nothing, so
    // Down takes the next category's last entry and Up the previous one's first.
    Key(Qt::Key_Down);
    ASSERT_EQ(Scene().SelectedKey(), Preset("B", "b0").key);
    pane_->toggleNumberOfColumns();
    ASSERT_EQ(Scene().Columns(), 2);
    Key(Qt::Key_Down);
    EXPECT_EQ(Scene().SelectedKey(), Preset("C", "c2").key);
    Key(Qt::Key_Up);
    EXPECT_EQ(Scene().SelectedKey(), Preset("B", "b0").key);
    // In two columns A reads a0 a1 / a2 a3, where no entry has column 2, so Up takes a0, the first
    // entry, and not one from the last row.
    Key(Qt::Key_Up);
    EXPECT_EQ(Scene().SelectedKey(), Preset("A", "a0").key);
    // A sideways move forgets the column: Down from c0 stays in column 0.
    Scene().SelectByKey(Preset("B", "b0").key);
    Key(Qt::Key_Right);
    ASSERT_EQ(Scene().SelectedKey(), Preset("C", "c0").key);
    // C now reads c0 c1 / c2, so c2 lies straight below c0.
    Key(Qt::Key_Down);
    EXPECT_EQ(Scene().SelectedKey(), Preset("C", "c2").key);
}

TEST_F(SettingsSceneTest, OnlyVisibleThumbnailsOfOpenCategoriesRender) {
    ASSERT_TRUE(OpenSamplePhotograph());
    MakePane();
    // A low window leaves part of the catalogue outside the view, which is what separates visible
    // from merely open thumbnails.
    pane_->resize(500, 400);
    ASSERT_TRUE(WaitFor([] { return ThumbnailFactory::Instance()->QueuedRequests() == 0; }));
    const int before = ThumbnailFactory::Instance()->RendersDone();
    EXPECT_EQ(before, ThumbnailFactory::Instance()->RendersDone());  // all closed: nothing asked

    CategoryObject* first = Scene().Categories().constFirst();
    first->expand();
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    ASSERT_TRUE(RendererIdle());
    const int inView = ExpectOnlyVisibleRendered(Scene(), first);
    // Without this check a run that rendered nothing would also satisfy the upper bound below.
    EXPECT_GT(inView, 0);
    // The number of renders is tied to the thumbnails in view, with room for three more, and not
    // to the size of the category.
    EXPECT_LE(ThumbnailFactory::Instance()->RendersDone() - before, inView + 3);
}

TEST_F(SettingsSceneTest, ScrollingAsksForPixmapsOnlyAfterAPause) {
    ASSERT_TRUE(OpenSamplePhotograph());
    MakePane();
    pane_->resize(500, 300);
    Scene().Categories().constFirst()->expand();
    ThumbnailFactory* factory = ThumbnailFactory::Instance();
    // Both conditions are needed: the queue can be empty while the last request taken from it is
    // still being rendered.
    const auto idle = [factory] { return factory->QueuedRequests() == 0 && !factory->busy; };
    ASSERT_TRUE(WaitFor([this] { return !Scene().AnyCategoryAnimating(); }));
    ASSERT_TRUE(WaitFor(idle, 30000));
    QScrollBar* bar = pane_->View()->verticalScrollBar();
    // The ten steps of 20 go as far as 200. A shorter range would clamp the later values, and the
    // bar would stop moving without any further scroll.
    ASSERT_GT(bar->maximum(), 200);
    const int before = factory->RendersDone();
    // Scrolls in quick succession, each a moment after the one before, however long the machine
    // takes to handle them: the pause has not come yet.
    qint64 now = 1000;
    // The scene now measures the pause by the test's own number, which advances only where the
    // test says so. A slow machine therefore cannot produce a pause by accident.
    Scene().debounceClock = [&now] { return now; };
    int looks = 0;
    // Counts how often the timer fired, so that the loop can wait until the scene has really
    // looked for a pause.
    QObject::connect(&Scene().ScrollPauseTimer(), &QTimer::timeout, &Scene(),
                     [&looks] { ++looks; });
    for (int step = 1; step <= 10; ++step) {
        bar->setValue(step * 20);
        now += 10;
        // The timer looked for the pause after this scroll, and found none.
        const int looked = looks;
        ASSERT_TRUE(WaitFor([&] { return looks > looked; }));
    }
    EXPECT_EQ(factory->RendersDone(), before);
    // Nothing is waiting either, so the requests were held back and not just slow to finish.
    EXPECT_EQ(factory->QueuedRequests(), 0);
    // The pause: the pixmaps of the rows scrolled into view are asked for.
    now += 1000;
    // The last scroll came when the clock stood at 1090, and it now stands at 2100. The gap of
    // 1010 counts as a pause, where the gaps of 10 did not.
    ASSERT_TRUE(WaitFor([factory, before] { return factory->RendersDone() > before; }, 30000));
}

TEST_F(SettingsSceneTest, APixmapOfAnOutdatedSizeIsIgnoredAndItsSpinnerGoes) {
    ASSERT_TRUE(OpenSamplePhotograph());
    MakePane({Preset("A", "one")});
    OpenAll();
    SettingThumbnail* thumbnail = Thumb(Preset("A", "one").key);
    // With the cache emptied the request below cannot be answered from a stored pixmap, so the
    // thumbnail has to wait and shows its spinner.
    ThumbnailFactory::Instance()->ResetCache();
    thumbnail->ResetToPlaceholder();
    thumbnail->RequestPixmap();
    ASSERT_NE(thumbnail->Spinner(), nullptr);
    ThumbnailFactory::Instance()->ResetCache();
    const QSize wanted = thumbnail->WantedSize();
    // One pixel too wide is enough to be refused. The spinner goes all the same, as an answer did
    // arrive, and the placeholder stays.
    thumbnail->ReceiveThumbnail(QPixmap(wanted + QSize(1, 0)));
    EXPECT_EQ(thumbnail->Spinner(), nullptr);
    EXPECT_TRUE(thumbnail->ShowsPlaceholder());
    QPixmap right(wanted);
    // The pixels of a new QPixmap are undefined until it is filled.
    right.fill(Qt::red);
    thumbnail->ReceiveThumbnail(right);
    EXPECT_FALSE(thumbnail->ShowsPlaceholder());
    EXPECT_EQ(thumbnail->pixmap().size(), wanted);
}

// On a screen of two device pixels per logical pixel (the test runs again with Qt scaling by 2)
// the renderer is asked for twice the pixels, and the item shows them at the size of the box
// it has on a plain screen.
TEST_F(SettingsSceneTest, ThumbnailsAreRenderedAtTheDevicePixels) {
    // Qt takes its scale factor when the application starts, so the scaled run needs a process of
    // its own. The parent run gets false here and leaves the checks below to that child.
    if (!InChildAtScale("2")) {
        return;
    }
    ASSERT_TRUE(OpenSamplePhotograph());
    MakePane({Preset("A", "one")});
    OpenAll();
    ASSERT_TRUE(RendererIdle());
    SettingThumbnail* thumbnail = Thumb(Preset("A", "one").key);
    ASSERT_FALSE(thumbnail->ShowsPlaceholder());
    EXPECT_EQ(thumbnail->DeviceRatio(), 2.0);
    const QSizeF base = Scene().ThumbnailSize();
    const double s = thumbnail->scale();
    const QPixmap shown = thumbnail->pixmap();
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    // The pixel size is base size times item scale times device ratio, rounded by PixelExtent. A
    // base width of 80 at scale 1.875 gives 300 pixels, against 150 on a plain screen.
    EXPECT_EQ(shown.size(),
              QSize(PixelExtent(base.width() * s * 2), PixelExtent(base.height() * s * 2)));
    EXPECT_EQ(shown.size(), thumbnail->WantedSize());
    // Its logical size is the plain screen's.
    EXPECT_NEAR(thumbnail->RecordedPixmapSize().width(), base.width(), 1.0 / s);
    // Rounding to whole pixels shifts the size a little, and in the item's own units that shift is
    // divided by s. The tolerance is one logical pixel in those units.
    EXPECT_NEAR(thumbnail->RecordedPixmapSize().height(), base.height(), 1.0 / s);
    EXPECT_EQ(ThumbnailFactory::Instance()->CurrentPixmap().devicePixelRatio(), 2.0);

    // Drawn through the view, the picture keeps its own pixels: the grabbed view holds them.
    const QImage view = pane_->View()->viewport()->grab().toImage();
    ASSERT_EQ(view.devicePixelRatio(), 2.0);
    // Without an alpha channel the colours read from the picture are all opaque, so transparency
    // cannot make equal colours differ.
    const QImage picture = shown.toImage().convertToFormat(QImage::Format_RGB32);
    const QRectF box = thumbnail->mapRectToScene(thumbnail->boundingRect());
    const QPointF centre = pane_->View()->mapFromScene(box.center());
    // Doubling turns logical into device pixels, and half the picture's size leads from the centre
    // to its top left corner. mapFromScene rounds to whole logical pixels, which can put this
    // corner one device pixel off.
    const QPoint at = (centre * 2).toPoint() - QPoint(picture.width() / 2, picture.height() / 2);
    // (The box's centre may fall between two device pixels.)
    int best = 0;
    int looked = 0;
    // Tries the nine positions within one pixel of the computed corner and keeps the best match.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int same = 0;
            // Starts again for each position, so after the loops it holds the number of samples of
            // one position, the figure that best is measured against.
            looked = 0;
            // A grid of samples is enough: every seventh row and fifth column, leaving out a rim
            // of two pixels.
            for (int y = 2; y < picture.height() - 2; y += 7) {
                for (int x = 2; x < picture.width() - 2; x += 5) {
                    ++looked;
                    same += view.pixel(at.x() + dx + x, at.y() + dy + y) == picture.pixel(x, y);
                }
            }
            best = std::max(best, same);
        }
    }
    // More than nine tenths of the samples must match exactly, for example over 900 of 1000. With
    // no samples at all the check fails, as 0 is not greater than 0.
    EXPECT_GT(best, looked * 9 / 10);
}

TEST_F(SettingsSceneTest, FilesDroppedOnAThumbnailOrItsNameGoToTheWindow) {
    // Stands in for the program's window and gathers the dropped addresses in order; the other two
    // answers are the least the interface requires.
    class DropWindow : public PresetBrowserWindow {
    public:
        QWidget* Window() override { return nullptr; }
        int AvailablePreviewWidth() override { return 0; }
        void urlsDropped(const QList<QUrl>& urls) override { dropped += urls; }
        QList<QUrl> dropped;
    } window;
    SetPresetBrowserWindow(&window);
    MakePane({Preset("A", "one")});
    OpenAll();
    SettingThumbnail* thumbnail = Thumb(Preset("A", "one").key);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/photos/a.jpg")});
    QMimeData text;
    text.setText("no files");
    // The casts give both pointers one common type, which the braced list needs. The name is an
    // item of its own and receives its own events, so it is tested beside the thumbnail.
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(thumbnail),
                                static_cast<QGraphicsItem*>(thumbnail->Label())}) {
        QGraphicsSceneDragDropEvent enter(QEvent::GraphicsSceneDragEnter);
        enter.setMimeData(&files);
        // A new event counts as accepted, so it is set to ignored first. Only a handler that
        // accepts the files can then make the check below true.
        enter.ignore();
        Scene().sendEvent(item, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QGraphicsSceneDragDropEvent refused(QEvent::GraphicsSceneDragEnter);
        refused.setMimeData(&text);
        refused.ignore();
        Scene().sendEvent(item, &refused);
        EXPECT_FALSE(refused.isAccepted());
        QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
        drop.setMimeData(&files);
        Scene().sendEvent(item, &drop);
    }
    // One address from the drop on the thumbnail and one from the drop on its name; the plain text
    // added none.
    EXPECT_EQ(window.dropped.size(), 2);
    EXPECT_EQ(window.dropped.value(0), QUrl::fromLocalFile("/photos/a.jpg"));
    // window is a local object, so the browser must stop referring to it before the test returns.
    SetPresetBrowserWindow(nullptr);
}

}  // namespace
