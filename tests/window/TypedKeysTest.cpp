// Keys typed for real into the product's window and its dialogs. xdotool's presses go through the
// X server to the window that holds the X input focus, as a user's do, so they reach the
// application the way typing does: first for the top-level window, then for the focused widget.
// Fields, dialogs and their pop-ups keep what is typed; the window's single keys act only in the
// window itself, outside text fields.
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <functional>

#include "WindowTestSupport.h"
#include "app/AppTestSupport.h"
#include "browser/LineEditWithButton.h"
#include "browser/SettingsWidget.h"
#include "controls/CurveCanvas.h"
#include "controls/SliderControl.h"
#include "controls/SliderEditBox.h"
#include "controls/ToneCurveControl.h"
#include "controls/VLColorDialog.h"
#include "controls/VLColorShower.h"
#include "controls/VLRollUpControl.h"
#include "model/ParameterKeys.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/Preview.h"
#include "preview/SaveDialog.h"
#include "support/XKeys.h"
#include "system/Preferences.h"
#include "tools/SampleFiles.h"
#include "window/EmulsorDialog.h"

namespace {

bool XDo(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Types the text key by key through the X server.
bool Type(const QString& text) {
    return XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), text});
}

// Presses and releases one key or chord ("ctrl+a", "Return", "Tab").
bool Press(const QString& keys) {
    return XDo({QStringLiteral("key"), keys});
}

// Runs `steps` on the modal window once it shows and is active, from inside its own event loop.
// A modal window still open at the deadline (or any window it opened in turn) is closed and fails
// the test, so no test waits forever on one.
class ModalDriver : public QObject {
public:
    explicit ModalDriver(std::function<void(QWidget*)> steps, int deadlineMs = 30000)
        : steps_(std::move(steps)) {
        connect(&poll_, &QTimer::timeout, this, &ModalDriver::Poll);
        poll_.start(20);
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a modal window was left open: "
                              << modal->metaObject()->className();
                if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                    dialog->reject();
                } else {
                    modal->close();
                }
                QCoreApplication::processEvents();
            }
        });
        deadline_.start(deadlineMs);
    }

    bool ran = false;

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (ran || modal == nullptr || !modal->isVisible()) {
            return;
        }
        if (!modal->isActiveWindow()) {
            modal->activateWindow();
            return;
        }
        ran = true;
        poll_.stop();
        steps_(modal);
        // Steps that stopped at a failed assertion leave the window to be closed here.
        if (::testing::Test::HasFatalFailure() && QApplication::activeModalWidget() == modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            }
        }
    }

    std::function<void(QWidget*)> steps_;
    QTimer poll_;
    QTimer deadline_;
};

class TypedKeysTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A second factory setting, so that a stray Period or Comma would load another one.
        ASSERT_FALSE(WriteFactorySetting(TestDataFolder(), QStringLiteral("Warm"),
                                         QStringLiteral("Amber"), 35)
                         .isEmpty());
        RescanCatalogue();
        // OK never runs for real unless a test asks for it.
        SetSaveToFolderQuestionForTesting(
            [](QWidget*, const QList<int>&) { return std::optional<SaveToFolderOptions>(); });
        window_ = std::make_unique<EmulsorDialog>(nullptr, Qt::Window);
        window_->Initialize();
        QCoreApplication::processEvents();
        ids_ = OpenImages(WriteImages(3, QStringLiteral("jpg")));
        window_->setGeometry(20, 20, 1400, 900);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        ASSERT_TRUE(WaitFor([&] { return window_->batchStrip->count() == 3; }));
        SelectRows({0});
        // The zoom tool, so that an H taken by the window would show.
        window_->setZoomTool();
        settingName_ = SettingName();
        title_ = window_->windowTitle();
    }

    QString SettingName() { return Current().value(Key::SEna).toString(); }
    void SelectRows(std::initializer_list<int> rows) {
        window_->batchStrip->clearSelection();
        for (const int row : rows) {
            window_->batchStrip->item(row)->setSelected(true);
        }
    }
    int SelectedCount() { return window_->batchStrip->SelectedIndices().size(); }
    // Gives the widget keyboard focus as a click would, and waits until it has it.
    static bool Focus(QWidget* widget) {
        widget->setFocus(Qt::MouseFocusReason);
        return WaitFor([&] { return QApplication::focusWidget() == widget; }, 2000);
    }
    // Nothing that a single key does happened: the setting, the title, the tool, the zoom mode,
    // the strip's selection and the compare view are as they were.
    void ExpectNoWindowCommand(bool fit) {
        EXPECT_EQ(SettingName(), settingName_);
        EXPECT_EQ(window_->windowTitle(), title_);
        EXPECT_FALSE(window_->handButton->isChecked());
        EXPECT_EQ(window_->fitActive, fit);
        EXPECT_EQ(SelectedCount(), 1);
        EXPECT_FALSE(window_->previewScene->isShowOriginal());
    }

    // Every setting file below the user's settings folder.
    QStringList UserSettingFiles() {
        QStringList files;
        for (QDirIterator it(context_->UserSettingsFolder(), {QStringLiteral("*.f1s")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            files.append(it.next());
        }
        return files;
    }

    QList<int> ids_;
    QString settingName_;
    QString title_;
};

TEST_F(TypedKeysTest, ThePresetsSearchKeepsEveryTypedCharacter) {
    LineEditWithButton* search = window_->settingsWidget->SearchLine();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(Focus(search));
    const bool fit = window_->fitActive;
    ASSERT_TRUE(Type(QStringLiteral("hz a.b,cZA")));
    ASSERT_TRUE(Press(QStringLiteral("ctrl+a")));
    EXPECT_TRUE(WaitFor([&] { return search->selectedText() == QStringLiteral("hz a.b,cZA"); }))
        << search->text().toStdString();
    EXPECT_EQ(search->text(), QStringLiteral("hz a.b,cZA"));
    ExpectNoWindowCommand(fit);
}

TEST_F(TypedKeysTest, ADecimalTypedIntoAValueBoxBecomesTheValue) {
    // The grain strength (a double slider, 0 to 200) on its opened page.
    const int key = Key::CGst;
    auto* slider = dynamic_cast<SliderControl*>(window_->parameterControls.value(key));
    ASSERT_NE(slider, nullptr);
    ASSERT_FALSE(slider->Spec().isInt);
    for (QWidget* w = slider; w != nullptr; w = w->parentWidget()) {
        if (auto* page = qobject_cast<VLRollUpControl*>(w);
            page && page->ContentFrame()->isHidden()) {
            page->ArrowButton()->click();
        }
    }
    ASSERT_TRUE(WaitFor([&] { return slider->isVisible(); }));
    auto* box = slider->findChild<SliderEditBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(Focus(box));
    const bool fit = window_->fitActive;
    ASSERT_TRUE(WaitFor([&] { return box->selectedText() == box->text(); }, 2000));
    ASSERT_TRUE(Type(QStringLiteral("1.25")));
    ASSERT_TRUE(WaitFor([&] { return box->text() == QStringLiteral("1.25"); }))
        << box->text().toStdString();
    ASSERT_TRUE(Press(QStringLiteral("Tab")));
    EXPECT_TRUE(WaitFor([&] { return std::abs(Current().value(key).toDouble() - 1.25) < 1e-9; }))
        << Current().value(key).toDouble();
    EXPECT_EQ(SettingName(), settingName_);
    EXPECT_EQ(window_->windowTitle().section(QStringLiteral(" (modified)"), 0, 0),
              title_.section(QStringLiteral(" (modified)"), 0, 0));
    EXPECT_EQ(window_->fitActive, fit);

    // The keys the box hands to the window still compare and zoom from inside it.
    ASSERT_TRUE(Focus(box));
    // Held past the repeat delay: the repeats are not typed into the box.
    struct RepeatCounter : QObject {
        int repeats = 0;
        // Counted once, as the window gets it (the widgets it goes on to get it as well).
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && qobject_cast<QWindow*>(watched) != nullptr) {
                const auto* key = static_cast<QKeyEvent*>(event);
                repeats += key->key() == Qt::Key_Space && key->isAutoRepeat() ? 1 : 0;
            }
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    ASSERT_TRUE(XDo({QStringLiteral("keydown"), QStringLiteral("space")}));
    EXPECT_TRUE(WaitFor([&] { return window_->previewScene->isShowOriginal(); }));
    EXPECT_TRUE(WaitFor([&] { return counter.repeats >= 3; }, 10000));
    qApp->removeEventFilter(&counter);
    EXPECT_TRUE(window_->previewScene->isShowOriginal());
    ASSERT_TRUE(XDo({QStringLiteral("keyup"), QStringLiteral("space")}));
    EXPECT_TRUE(WaitFor([&] { return !window_->previewScene->isShowOriginal(); }));
    EXPECT_EQ(box->text(), QStringLiteral("1.25"));
    ASSERT_TRUE(Press(QStringLiteral("z")));
    EXPECT_TRUE(WaitFor([&] { return window_->fitActive != fit; }));
    EXPECT_TRUE(std::abs(Current().value(key).toDouble() - 1.25) < 1e-9);
}

TEST_F(TypedKeysTest, ThePresetNameDialogSavesTheNameAsTyped) {
    const QString name = QStringLiteral("haze a.b, z");
    ModalDriver driver([&](QWidget* dialog) {
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->window(), dialog);
        // Ctrl+A selects the proposed name, and the typing replaces it.
        ASSERT_TRUE(Press(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(Type(name));
        ASSERT_TRUE(WaitFor([&] { return field->text() == name; })) << field->text().toStdString();
        EXPECT_EQ(SelectedCount(), 1);
        ASSERT_TRUE(Press(QStringLiteral("Return")));
    });
    const QStringList before = UserSettingFiles();
    window_->onSaveCurrentSettings();
    EXPECT_TRUE(driver.ran);
    QStringList saved;
    for (const QString& path : UserSettingFiles()) {
        if (!before.contains(path)) {
            saved.append(QFileInfo(path).fileName());
        }
    }
    // The file is named by the category and the name.
    ASSERT_EQ(saved.size(), 1) << saved.join(' ').toStdString();
    EXPECT_TRUE(saved.first().endsWith(QStringLiteral("__haze a.b, z.f1s")))
        << saved.first().toStdString();
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_FALSE(window_->previewScene->isShowOriginal());
}

TEST_F(TypedKeysTest, APathTypedIntoTheOpenDialogOpensThatPhotograph) {
    // A folder and a name with the letters and signs the window's single keys use.
    const QString folder = dir_.path() + QStringLiteral("/hazy, a.b");
    const QString photo = WriteImages(1, QStringLiteral("jpg"), folder).first();
    ModalDriver driver([&](QWidget* dialog) {
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->window(), dialog);
        ASSERT_TRUE(Type(photo));
        ASSERT_TRUE(WaitFor([&] { return field->text() == photo; })) << field->text().toStdString();
        ASSERT_TRUE(Press(QStringLiteral("Return")));
    });
    window_->showFileOpen();
    EXPECT_TRUE(driver.ran);
    QStringList open;
    for (const int id : adapter_.FileIds()) {
        open.append(adapter_.FilePath(id));
    }
    EXPECT_TRUE(open.contains(photo)) << open.join(' ').toStdString();
    EXPECT_EQ(open.size(), 4);
}

TEST_F(TypedKeysTest, TheColourDialogsHexFieldTakesLetters) {
    VLColorDialog dialog(VLColor(), window_.get());
    QLineEdit* hex = nullptr;
    for (QLineEdit* field : dialog.Panel()->findChildren<QLineEdit*>()) {
        if (qobject_cast<const HexStringValidator*>(field->validator()) != nullptr) {
            hex = field;
        }
    }
    ASSERT_NE(hex, nullptr);
    ModalDriver driver([&](QWidget*) {
        ASSERT_TRUE(Focus(hex));
        ASSERT_TRUE(Press(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(Type(QStringLiteral("a0cafe")));
        // The field shows the digits in pairs.
        ASSERT_TRUE(WaitFor([&] {
            return hex->text().remove(' ').compare(QStringLiteral("a0cafe"), Qt::CaseInsensitive) ==
                   0;
        })) << hex->text().toStdString();
        EXPECT_EQ(dialog.Panel()->CurrentColor(), QColor(0xa0, 0xca, 0xfe));
        EXPECT_EQ(SelectedCount(), 1);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(driver.ran);
}

TEST_F(TypedKeysTest, TheSingleKeysActInTheWindowOutsideTextFields) {
    // The window itself holds the focus, as after a click on the preview, which takes none.
    ASSERT_TRUE(Focus(window_.get()));
    ASSERT_TRUE(Press(QStringLiteral("h")));
    EXPECT_TRUE(WaitFor([&] { return window_->handButton->isChecked(); }));
    const bool fit = window_->fitActive;
    ASSERT_TRUE(Press(QStringLiteral("z")));
    EXPECT_TRUE(WaitFor([&] { return window_->fitActive != fit; }));
    ASSERT_TRUE(XDo({QStringLiteral("keydown"), QStringLiteral("space")}));
    EXPECT_TRUE(WaitFor([&] { return window_->previewScene->isShowOriginal(); }));
    ASSERT_TRUE(XDo({QStringLiteral("keyup"), QStringLiteral("space")}));
    EXPECT_TRUE(WaitFor([&] { return !window_->previewScene->isShowOriginal(); }));
    ASSERT_TRUE(Press(QStringLiteral("ctrl+a")));
    EXPECT_TRUE(WaitFor([&] { return SelectedCount() == 3; }));
    ASSERT_TRUE(Press(QStringLiteral("ctrl+d")));
    EXPECT_TRUE(WaitFor([&] { return SelectedCount() == 1; }));
    // Period and Comma step through the settings.
    ASSERT_TRUE(Press(QStringLiteral("period")));
    EXPECT_TRUE(WaitFor([&] { return SettingName() != settingName_; }))
        << SettingName().toStdString();
    ASSERT_TRUE(Press(QStringLiteral("comma")));
    EXPECT_TRUE(WaitFor([&] { return SettingName() == settingName_; }))
        << SettingName().toStdString();
}

TEST_F(TypedKeysTest, CtrlAInTheSaveDialogLeavesTheStripAndOkWritesTheCheckedImageOnly) {
    const QString out = dir_.path() + QStringLiteral("/out/");
    QDir().mkpath(out);
    const QString filter = context_->GetFilter()->FilterName();
    Preferences preferences;
    preferences.SetProcessSelection(filter, true);
    preferences.SetSaveToOriginalFolder(filter, false);
    preferences.SetSaveFolder(filter, out);
    preferences.SetSaveFileSuffix(filter, QStringLiteral("-out"));
    SetSaveToFolderQuestionForTesting({});  // the real dialog
    ModalDriver driver([&](QWidget* dialog) {
        ASSERT_NE(qobject_cast<SaveDialog*>(dialog), nullptr);
        ASSERT_TRUE(Press(QStringLiteral("ctrl+a")));
        // The dialog has handled the press once it answers behind it.
        ASSERT_TRUE(HandledEvents(QString::number(dialog->winId())));
        EXPECT_EQ(SelectedCount(), 1);
        ASSERT_TRUE(Press(QStringLiteral("Return")));
    });
    window_->OnOk();
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("photo0-out.jpg")});
}

TEST_F(TypedKeysTest, TheCurvesInputBoxKeepsTheWindowsSingleKeys) {
    // The curve of the current mode on its opened page, a point of it selected by a click on
    // the diagonal, so that its boxes take input.
    auto* dialog = static_cast<EmulsorDialog*>(window_.get());
    ToneCurveControl* curve =
        dialog->colorToneCurve->isHidden() ? dialog->grayToneCurve : dialog->colorToneCurve;
    for (QWidget* w = curve; w != nullptr; w = w->parentWidget()) {
        if (auto* page = qobject_cast<VLRollUpControl*>(w);
            page && page->ContentFrame()->isHidden()) {
            page->ArrowButton()->click();
        }
    }
    QWidget* canvas = curve->Canvas();
    ASSERT_TRUE(WaitFor([&] { return canvas->isVisible(); }));
    for (QWidget* up = canvas; up != nullptr; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(canvas, 0, 0);
        }
    }
    QTest::mouseClick(canvas, Qt::LeftButton, {},
                      QPoint(canvas->width() / 2, canvas->height() / 2));
    DoubleSpinBox* box = curve->InputBox();
    ASSERT_TRUE(WaitFor([&] { return box->isVisible() && box->isEnabled(); }));
    ASSERT_TRUE(Focus(box));
    const bool fit = window_->fitActive;
    const int consumed = window_->consumedKeyPresses;
    // Ctrl+A selects the box's text, not the strip's images.
    ASSERT_TRUE(Press(QStringLiteral("ctrl+a")));
    EXPECT_TRUE(WaitFor([&] {
        return !box->text().isEmpty() &&
               box->findChild<QLineEdit*>()->selectedText() == box->text();
    })) << box->text().toStdString();
    // Z and Space are no numbers: the box drops them, and the digit after them shows that all
    // three reached it.
    ASSERT_TRUE(Press(QStringLiteral("z")));
    ASSERT_TRUE(Press(QStringLiteral("space")));
    ASSERT_TRUE(Type(QStringLiteral("5")));
    EXPECT_TRUE(WaitFor([&] { return box->text() == QStringLiteral("5"); }))
        << box->text().toStdString();
    EXPECT_EQ(window_->consumedKeyPresses, consumed);
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_EQ(window_->fitActive, fit);
    EXPECT_FALSE(window_->handButton->isChecked());
    EXPECT_FALSE(window_->previewScene->isShowOriginal());
}

}  // namespace
