// Whole settings across the open images: an edit reaches every selected image, Ctrl+C copies the
// current setting, Ctrl+V pastes it into the selection only while the strip has the focus, and a
// paste before any copy changes nothing.
#include <QPushButton>
#include <QTest>

#include "WindowTestSupport.h"
#include "model/ParameterKeys.h"
#include "preview/MultipleThumbnailsWidget.h"

namespace {

class SettingsCopyTest : public WindowTest {
protected:
    // A shown window with three images, the first on show and all selected.
    void OpenThree() {
        MakeWindow();
        ids_ = OpenImages(WriteImages(3, QStringLiteral("jpg")));
        ASSERT_EQ(adapter_.CurrentFileIndex(), ids_.at(0));
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    MultipleThumbnailsWidget* Strip() { return window_->batchStrip; }
    void SelectRows(std::initializer_list<int> rows) {
        Strip()->clearSelection();
        for (const int row : rows) {
            Strip()->item(row)->setSelected(true);
        }
    }
    void Press(QWidget* target, Qt::Key key) {
        target->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(target, key, Qt::ControlModifier);
    }
    int Density(int id) { return adapter_.FileParameters(id).value(Key::CFfd).toInt(); }
    void ClearUnsavedFlags() {
        for (const int id : ids_) {
            ParameterSet set = adapter_.FileParameters(id);
            set.remove(Key::FUsC);
            adapter_.SetFileParameters(id, set);
        }
    }
    bool Flagged(int id) { return adapter_.FileParameters(id).value(Key::FUsC).toBool(); }

    QList<int> ids_;
};

TEST_F(SettingsCopyTest, AnEditGivesEverySelectedImageTheWholeSetAndFlagsIt) {
    OpenThree();
    // The third image had a setting of its own.
    ParameterSet own = adapter_.FileParameters(ids_.at(2));
    own.insert(Key::CFfd, 5);
    own.insert(Key::OvIn, 60.0);
    adapter_.SetFileParameters(ids_.at(2), own);
    ClearUnsavedFlags();
    SelectRows({0, 2});
    window_->OnUIParameterChanged(Key::CFfd, 25);
    for (const int id : {ids_.at(0), ids_.at(2)}) {
        ParameterSet set = adapter_.FileParameters(id);
        EXPECT_TRUE(set.take(Key::FUsC).toBool()) << id;
        ParameterSet current = Current();
        current.remove(Key::FUsC);
        EXPECT_TRUE(set == current) << id;  // every key, not only the edited one
    }
    EXPECT_NE(Density(ids_.at(1)), 25);
    EXPECT_FALSE(Flagged(ids_.at(1)));
}

TEST_F(SettingsCopyTest, CtrlVPastesTheCopyIntoTheSelectionOnlyFromTheStrip) {
    OpenThree();
    SelectRows({0});
    window_->OnUIParameterChanged(Key::CFfd, 70);
    Press(Strip(), Qt::Key_C);
    EXPECT_EQ(window_->parameterClipboard.value(Key::CFfd).toInt(), 70);
    window_->OnUIParameterChanged(Key::CFfd, 10);  // the image on show moves on
    ClearUnsavedFlags();

    SelectRows({0, 1, 2});
    Press(window_->okButton, Qt::Key_V);  // the focus is elsewhere: nothing is pasted
    EXPECT_EQ(Density(ids_.at(1)), Density(ids_.at(2)));
    EXPECT_NE(Density(ids_.at(1)), 70);
    EXPECT_FALSE(Flagged(ids_.at(1)));

    Press(Strip(), Qt::Key_V);
    for (const int id : ids_) {
        EXPECT_EQ(Density(id), 70) << id;
        EXPECT_TRUE(Flagged(id)) << id;
    }
    // The image on show takes the pasted setting into the filter.
    EXPECT_EQ(Current().value(Key::CFfd).toInt(), 70);
}

TEST_F(SettingsCopyTest, APasteBeforeAnyCopyChangesNothing) {
    OpenThree();
    window_->OnUIParameterChanged(Key::CFfd, 40);
    ClearUnsavedFlags();
    QMap<int, ParameterSet> before;
    for (const int id : ids_) {
        before.insert(id, adapter_.FileParameters(id));
    }
    const ParameterSet current = Current();
    Press(Strip(), Qt::Key_V);
    for (const int id : ids_) {
        EXPECT_TRUE(adapter_.FileParameters(id) == before.value(id)) << id;
    }
    EXPECT_TRUE(Current() == current);
}

}  // namespace
