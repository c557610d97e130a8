// The window's layout: where the panes sit, what each host kind places (batch buttons, Exit or
// Cancel, the strip, the open and remove keys, the menu bar), the first start's import, and the
// presets pane and section presets joined to the window.
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "WindowTestSupport.h"
#include "browser/BrowserHost.h"
#include "browser/BrowserItems.h"
#include "browser/SettingsScene.h"
#include "browser/SettingsWidget.h"
#include "browser/ThumbnailFactory.h"
#include "model/ParameterKeys.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/PaneAutoHide.h"
#include "preview/PreviewView.h"
#include "resources/EmulsorResources.h"
#include "system/Preferences.h"
#include "system/UserPrompt.h"
#include "window/ControlLayoutWidget.h"
#include "window/WindowNeighbours.h"

namespace {

class LayoutTest : public WindowTest {
protected:
    // The widgets of the OK/Cancel row, left to right.
    QList<QWidget*> ButtonRow() {
        QList<QWidget*> row;
        QLayout* layout = window_->bottomRightWidget->layout();
        for (int i = 0; i < layout->count(); ++i) {
            if (QWidget* widget = layout->itemAt(i)->widget()) {
                row.append(widget);
            }
        }
        return row;
    }
    QStringList ShortcutKeys() {
        QStringList keys;
        for (QShortcut* shortcut : window_->findChildren<QShortcut*>()) {
            if (shortcut->context() == Qt::WidgetWithChildrenShortcut) {
                keys.append(shortcut->key().toString());
            }
        }
        return keys;
    }
    // Where the widget sits in the central grid: row, column, row span, column span.
    QList<int> GridCell(QWidget* widget) {
        const int index = window_->mainLayout->indexOf(widget);
        if (index < 0) {
            return {};
        }
        int row = 0, column = 0, rows = 0, columns = 0;
        window_->mainLayout->getItemPosition(index, &row, &column, &rows, &columns);
        return {row, column, rows, columns};
    }
};

TEST_F(LayoutTest, HostKindsPlaceTheirButtonsStripKeysAndMenuBar) {
    const struct {
        int kind;
        int files;
        const char* cancel;
        bool batchButtons;
        bool addButton;
        bool strip;
        bool openAndRemoveKeys;
        bool menuBar;
    } cases[] = {
        {1, 1, "Exit", true, true, false, true, true},
        {1, 2, "Exit", true, true, true, true, true},
        {2, 3, "Exit", true, false, true, false, false},
        {3, 1, "Cancel", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", files " << c.files);
        adapter_.SetHostKind(c.kind);
        OpenImages(WriteImages(c.files, QStringLiteral("jpg")));
        FilterWindow* window = MakeWindow();

        EXPECT_EQ(window->cancelButton->text(), QString::fromLatin1(c.cancel));
        QList<QWidget*> expected{window->okButton};
        if (c.addButton) {
            expected.append(window->addImagesButton);
        }
        if (c.batchButtons) {
            expected.append(
                {window->previousImageButton, window->selectAllButton, window->nextImageButton});
        }
        expected.append(window->cancelButton);
        EXPECT_EQ(ButtonRow(), expected);
        EXPECT_EQ(window->nextImageButton != nullptr, c.batchButtons);
        // A photo manager's window makes the add button but never shows it.
        EXPECT_EQ(window->addImagesButton != nullptr, c.batchButtons);
        if (window->addImagesButton != nullptr) {
            EXPECT_EQ(window->addImagesButton->isVisibleTo(window), c.addButton);
        }
        EXPECT_EQ(window->bottomPane->isVisibleTo(window), c.strip);

        QStringList keys = ShortcutKeys();
        keys.removeAll(QStringLiteral("Ctrl+Z"));
        keys.removeAll(QStringLiteral("Ctrl+Y"));
        keys.sort();
        EXPECT_EQ(keys, c.openAndRemoveKeys ? QStringList({"Ctrl+F4", "Ctrl+O"}) : QStringList());
        EXPECT_EQ(window->menuBar()->isVisibleTo(window), c.menuBar);
        DropWindow();
        adapter_.RemoveFiles(adapter_.FileIds());
    }
}

TEST_F(LayoutTest, TheBatchButtonsStepThroughAndSelectTheOpenImages) {
    const QList<int> ids = OpenImages(WriteImages(3, QStringLiteral("jpg")));
    FilterWindow* window = MakeWindow();
    ASSERT_EQ(adapter_.CurrentFileIndex(), ids.first());
    // Each button's own images, at the size they come in.
    for (QToolButton* button : {window->nextImageButton, window->previousImageButton,
                                window->selectAllButton, window->addImagesButton}) {
        EXPECT_TRUE(button->autoRaise());
        EXPECT_FALSE(button->icon().availableSizes().isEmpty());
        EXPECT_EQ(button->iconSize(), button->icon().availableSizes().first());
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    window->nextImageButton->click();
    EXPECT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == ids.at(1); }));
    window->previousImageButton->click();
    EXPECT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == ids.first(); }));

    int dialogs = 0;
    SetFileOpenQuestionForTesting([&](QWidget*, const QString&, const QString&, const QString&) {
        ++dialogs;
        return QStringList();
    });
    window->addImagesButton->click();
    EXPECT_EQ(dialogs, 1);
}

TEST_F(LayoutTest, PanesSitInTheGridWithTheirNamesStretchesAndStyles) {
    FilterWindow* window = MakeWindow();
    EXPECT_EQ(GridCell(window->leftPane), QList<int>({0, 0, 1, 1}));
    EXPECT_EQ(GridCell(window->centralPanel), QList<int>({0, 1, 1, 2}));
    EXPECT_EQ(GridCell(window->findChild<QWidget*>("mainToolBar")), QList<int>({1, 0, 1, 2}));
    EXPECT_EQ(GridCell(window->bottomRightWidget), QList<int>({1, 2, 1, 1}));
    EXPECT_EQ(GridCell(window->bottomPane), QList<int>({2, 0, 1, 3}));
    EXPECT_EQ(window->mainLayout->columnStretch(1), 10);
    EXPECT_EQ(window->mainLayout->columnStretch(2), 0);
    EXPECT_EQ(window->mainLayout->rowStretch(0), 10);
    EXPECT_EQ(window->mainLayout->rowStretch(1), 0);

    // Banner, preview and right pane side by side; only the preview grows.
    auto* centre = qobject_cast<QHBoxLayout*>(window->centralPanel->layout());
    ASSERT_NE(centre, nullptr);
    ASSERT_EQ(centre->count(), 3);
    EXPECT_EQ(centre->itemAt(0)->widget(), window->notificationsWidget);
    EXPECT_EQ(centre->itemAt(1)->widget(), window->previewView);
    EXPECT_EQ(centre->itemAt(2)->widget(), window->rightPane);
    EXPECT_EQ(centre->stretch(1), 1);
    EXPECT_EQ(centre->stretch(2), 0);

    EXPECT_EQ(window->leftPane->objectName(), "leftPane");
    EXPECT_EQ(window->leftPane->Payload(), window->settingsWidget);
    EXPECT_EQ(window->rightPane->Payload(), window->rightPaneWidget);
    EXPECT_EQ(window->rightPaneWidget->objectName(), "rightPaneWidget");
    EXPECT_EQ(window->bottomPane->Payload(), window->batchStrip);
    EXPECT_EQ(window->previewView->objectName(), "PreviewView");
    EXPECT_EQ(window->parameterPane->objectName(), "settingsPane");
    EXPECT_EQ(window->parameterPane->minimumWidth(),
              window->ParameterPaneWidth() + window->PaneMargin());
    EXPECT_EQ(window->bottomRightWidget->minimumWidth(), window->ParameterPaneWidth());
    EXPECT_EQ(window->batchStrip->minimumHeight(), 100);

    EXPECT_EQ(window->styleSheet(), "* { font-size:9pt; }");
    EXPECT_EQ(window->parameterPane->styleSheet(), "QGroupBox { font-size:10.5pt; }");
    for (QPushButton* button : {window->okButton, window->cancelButton}) {
        EXPECT_EQ(button->styleSheet(), "QPushButton { font-size:10.5pt; }");
    }
    EXPECT_EQ(window->okButton->objectName(), "mainOKButton");
    EXPECT_EQ(window->cancelButton->objectName(), "mainCancelButton");
    EXPECT_TRUE(window->okButton->isDefault());
    EXPECT_TRUE(window->handButton->isChecked());
    EXPECT_EQ(window->previewToolMode, 0);
}

// The panes are filled where they sit in the window; Tab still walks the window's areas in the
// order of old: the strip, the presets pane's bar and the presets, the preview, the right pane's
// bar and the parameters, the tool bar, the strip's bar, the OK/Cancel row.
TEST_F(LayoutTest, TabWalksTheAreasInTheirOrder) {
    OpenImages(WriteImages(3, QStringLiteral("jpg")));
    FilterWindow* window = MakeWindow();
    QList<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w != window && chain.size() < 10000;
         w = w->nextInFocusChain()) {
        chain.append(w);
    }
    const auto bar = [](QWidget* pane) {
        return pane->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    };
    // Where the first widget of the area that takes the Tab key comes in the chain.
    const auto first = [&chain](QWidget* area) {
        for (int i = 0; i < chain.size(); ++i) {
            if ((chain[i] == area || area->isAncestorOf(chain[i])) &&
                (chain[i]->focusPolicy() & Qt::TabFocus) != 0) {
                return i;
            }
        }
        return -1;
    };
    const QList<QWidget*> areas = {window->batchStrip,
                                   bar(window->leftPane),
                                   window->settingsWidget,
                                   window->previewView,
                                   bar(window->rightPane),
                                   window->parameterPane,
                                   window->findChild<QWidget*>("mainToolBar"),
                                   bar(window->bottomPane),
                                   window->okButton};
    int previous = -1;
    for (QWidget* area : areas) {
        ASSERT_NE(area, nullptr);
        SCOPED_TRACE(area->metaObject()->className());
        const int at = first(area);
        EXPECT_GT(at, previous);
        previous = at;
    }
}

TEST_F(LayoutTest, TheFirstStartImportsUserSettingsOnceAndLaterStartsDoNot) {
    StartTasks().settingsImport = true;
    for (const bool imported : {false, true}) {
        SCOPED_TRACE(imported ? "imported before" : "first start");
        Preferences().SetUserSettingsImported(imported);
        int imports = 0;
        Neighbours().importUserSettings = [&imports] {
            ++imports;
            return false;
        };
        MakeWindow();
        // The import waits 200 ms after the window is made.
        ASSERT_TRUE(RunQueuedTimers(200));
        EXPECT_EQ(imports, imported ? 0 : 1);
        DropWindow();
    }
}

TEST_F(LayoutTest, ThePresetsPaneFollowsTheWindowAndReportsBack) {
    FilterWindow* window = MakeWindow();
    ASSERT_NE(window->settingsWidget, nullptr);
    EXPECT_EQ(CurrentPresetBrowserWindow(), window);
    ASSERT_NE(Neighbours().browser, nullptr);
    SettingsScene* scene = window->settingsWidget->Scene();

    // The pane's home button loads the neutral setting, which the pane then shows selected.
    emit window->settingsWidget->LoadNeutralSetting();
    EXPECT_FALSE(scene->SelectedKey().isEmpty());
    const int steps = static_cast<int>(window->undoHistory.size());
    EXPECT_GE(steps, 1);
    // An edit clears the pane's selection; the pane's own undo steps reach the window's history.
    window->OnUIParameterChanged(Key::CFfd, 12);
    EXPECT_TRUE(scene->SelectedKey().isEmpty());
    emit window->settingsWidget->AddUndoStep();
    EXPECT_EQ(window->undoHistory.size(), steps + 1);

    DropWindow();
    EXPECT_EQ(CurrentPresetBrowserWindow(), nullptr);
    EXPECT_EQ(Neighbours().browser, nullptr);
}

// The first photograph cannot be read: its warning shows while the presets pane is on screen,
// whose thumbnails are then laid out already (light grey until a photograph is open).
TEST_F(LayoutTest, ThePresetsPaneIsLaidOutBeforeTheFirstPhotographLoads) {
    const QStringList paths = WriteImages(2, QStringLiteral("jpg"));
    QFile broken(paths[0]);
    ASSERT_TRUE(broken.open(QIODevice::ReadWrite));
    ASSERT_TRUE(broken.resize(300));
    broken.close();
    adapter_.AddFiles(paths);

    class PaneAtWarning : public UserPrompt {
    public:
        int Ask(const Request& request) override {
            texts.append(request.text);
            if (FilterWindow* window = CurrentWindow(); window && window->settingsWidget) {
                SettingsScene* scene = window->settingsWidget->Scene();
                size = scene->ThumbnailSize();
                if (SettingThumbnail* shown = scene->ThumbnailOf(scene->SelectedKey())) {
                    shownPixmap = shown->pixmap().size();
                }
            }
            return kOk;
        }
        std::function<FilterWindow*()> CurrentWindow;
        QStringList texts;
        QSizeF size{-1, -1};
        QSize shownPixmap;
    };
    auto prompt = std::make_unique<PaneAtWarning>();
    PaneAtWarning* atWarning = prompt.get();
    atWarning->CurrentWindow = [this] { return window_.get(); };
    std::unique_ptr<UserPrompt> previous = SetPrompt(std::move(prompt));
    MakeWindow();
    const bool warned = WaitFor([&] { return !atWarning->texts.isEmpty(); });
    const std::unique_ptr<UserPrompt> ours = SetPrompt(std::move(previous));
    ASSERT_TRUE(warned);

    EXPECT_TRUE(atWarning->texts.first().startsWith(QStringLiteral("Unable to load")));
    EXPECT_GT(atWarning->size.width(), 0.0);
    EXPECT_GT(atWarning->size.height(), 0.0);
    EXPECT_FALSE(atWarning->shownPixmap.isEmpty()) << "the selected preset shows its placeholder";
    DropWindow();
}

TEST_F(LayoutTest, AClosingWindowStopsThePresetThumbnailsAndWaitsForTheRunningOne) {
    FilterWindow* window = MakeWindow();
    window->show();
    ThumbnailFactory* thumbnails = ThumbnailFactory::Instance();
    thumbnails->busy = true;
    // The window asks itself again while the render runs, and stays.
    CloseCounter counter(window);
    window->close();
    EXPECT_TRUE(thumbnails->aborted);
    ASSERT_TRUE(WaitFor([&] { return counter.closes >= 3; }));
    EXPECT_TRUE(window->isVisible());
    thumbnails->busy = false;
    EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));
    // The next window's pane renders again.
    DropWindow();
    MakeWindow();
    EXPECT_FALSE(thumbnails->aborted);
}

TEST_F(LayoutTest, SavingAsksTheCatalogueOnce) {
    class CountingCatalogue : public CatalogueOfSettings {
    public:
        bool SaveCurrent(bool) override {
            ++saves;
            return false;
        }
        int saves = 0;
    } catalogue;
    Neighbours().catalogue = &catalogue;
    FilterWindow* window = MakeWindow();
    // The signal goes to the program's catalogue: Save must not send it as well.
    QSignalSpy signal(window, &FilterWindow::SaveCurrentSettings);
    window->Save();
    EXPECT_EQ(catalogue.saves, 1);
    EXPECT_EQ(signal.count(), 0);
}

TEST_F(LayoutTest, TheDarkStyleFramesSelectedPhotographsInTheStripRatherThanFloodingThem) {
    InitEmulsorResources();
    QFile style(QStringLiteral(":styles/gray.txt"));
    ASSERT_TRUE(style.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    OpenImages(WriteImages(2, QStringLiteral("jpg")));
    FilterWindow* window = MakeWindow();
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_EQ(window->batchStrip->selectedItems().size(), 2);
    // The strip lays its cells out on a later turn of the event loop.
    ASSERT_TRUE(WaitFor([&] {
        return !window->batchStrip->visualItemRect(window->batchStrip->item(0)).isEmpty();
    }));
    const QRect cell = window->batchStrip->visualItemRect(window->batchStrip->item(0));
    const QImage shot = window->batchStrip->viewport()->grab().toImage();
    // Between the frame and the picture the cell keeps a neutral grey, whether or not the
    // strip has the focus; the frame itself carries the selection colour.
    const QColor inside = shot.pixelColor(cell.center().x(), cell.top() + 6);
    EXPECT_LT(std::abs(inside.red() - inside.blue()), 20) << inside.name().toStdString();
    const QColor edge = shot.pixelColor(cell.center().x(), cell.top());
    EXPECT_GT(edge.red() - edge.blue(), 60) << edge.name().toStdString();
    qApp->setStyleSheet(QString());
}

// A window whose parameter pages join the filter context the way section preset groups do.
class GroupedWindow : public FilterWindow {
public:
    GroupedWindow() : FilterWindow(nullptr, Qt::Window) {}
    void BuildParameterTabs() override {
        connect(Context(), &GeneralFilter::newSettingLoaded, this, [this] {
            verifiedAfterPush.append(!Context()->CurrentParameters().value(Key::SEmo).toBool());
        });
        connect(this, &FilterWindow::CurrentParametersChanged, this,
                [this] { pushedDuringUndo.append(UndoOrRedoInProgress()); });
    }
    QList<bool> verifiedAfterPush;
    QList<bool> pushedDuringUndo;
};

TEST_F(LayoutTest, SectionGroupsSeeTheLoadedSettingAfterTheWindowAndKnowUndo) {
    auto window = std::make_unique<GroupedWindow>();
    window->Initialize();
    QCoreApplication::processEvents();
    IPresetGroupHost* host = window.get();

    // A group verifies the loaded setting only after the window has taken it in.
    window->verifiedAfterPush.clear();
    Current().insert(Key::SEmo, true);
    emit context_->newSettingLoaded();
    EXPECT_EQ(window->verifiedAfterPush, QList<bool>({true}));

    window->AddStepToUndoStack();
    window->OnUIParameterChanged(Key::CFfd, 12);
    window->AddStepToUndoStack();
    window->pushedDuringUndo.clear();
    window->Undo();
    ASSERT_FALSE(window->pushedDuringUndo.isEmpty());
    EXPECT_FALSE(window->pushedDuringUndo.contains(false));
    EXPECT_FALSE(host->UndoOrRedoInProgress());
    window->close();
}

}  // namespace
