// The page framework: the anchor rule, the command dispatch of a page and the placeholders of
// the read-only text boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTextBrowser>

#include "installer/AnchorLayout.h"
#include "installer/InstallerText.h"
#include "installer/SubView.h"

namespace installer {
namespace {

// Checks three parts of the page framework with small inputs whose results can be worked out by
// hand. The anchor rule is a pure calculation, so a table of layouts is compared with the
// rectangles it gives in a 400 x 300 parent. Dispatch is checked through a page that logs its
// handlers, fed by a real button click and by direct OnCommand calls. Placeholder replacement is
// checked on a live text box, by its return code as well as its text.
TEST(AnchorRule, EdgesFollowTheAnchorsAndOnlyThePositionIsClamped) {
    struct Row {
        const char* what;
        AnchorLayout layout;
        AnchorRect expected;  // in a 400 x 300 parent, for a 100 x 40 child
    };
    // The offsets come as left, right, top, bottom but the flags as top, left, right, bottom, so a
    // new row must not assume one order for both.
    auto layout = [](int l, int r, int t, int b, bool at, bool al, bool ar, bool ab) {
        AnchorLayout a;
        a.left = l;
        a.right = r;
        a.top = t;
        a.bottom = b;
        a.anchoredTop = at;
        a.anchoredLeft = al;
        a.anchoredRight = ar;
        a.anchoredBottom = ab;
        return a;
    };
    AnchorLayout centred = layout(0, 0, 10, 0, true, false, false, false);
    centred.centredHorizontally = true;
    // With all four edges the size is what is left: 400 - 128 - 0 = 272 wide and 300 - 32 - 40 =
    // 228 high. A lone right edge places the child at 400 - 16 - 100 = 284; with an offset of 350
    // that gives -50, raised to 0. In the last row the width 400 + 20 = 420 is kept although x is
    // raised from -20 to 0.
    const Row rows[] = {
        {"all four edges", layout(128, 0, 32, 40, true, true, true, true), {128, 32, 272, 228}},
        {"right and bottom keep the size",
         layout(0, 16, 0, 8, false, false, true, true),
         {284, 252, 100, 40}},
        {"left and top keep the size",
         layout(7, 0, 55, 0, true, true, false, false),
         {7, 55, 100, 40}},
        {"centred across", centred, {150, 10, 100, 40}},
        {"a right edge left of 0 clamps the position, not the size",
         layout(0, 350, 0, 0, true, false, true, false),
         {0, 0, 100, 40}},
        {"negative edges from the anchors",
         layout(-20, 0, -5, 0, true, true, true, false),
         {0, 0, 420, 40}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(AnchoredRect(row.layout, 400, 300, 100, 40), row.expected);
    }
    // Centring halves by shifting: an odd remainder rounds towards minus infinity.
    EXPECT_EQ(AnchoredRect(centred, 99, 300, 100, 40).x, 0);
    // 99 - 100 leaves -1, which halves to -1 and is clamped to 0; the child keeps its width even
    // in a narrower parent.
    EXPECT_EQ(AnchoredRect(centred, 99, 300, 100, 40).width, 100);
}

// A page that records where each command went.
class RecordingPage : public SubViewImpl {
public:
    // OnCreate is reached while this constructor runs. That works because the object is already a
    // RecordingPage in its own constructor body and `log` is built before the body starts.
    explicit RecordingPage(QWidget* parent) {
        CreatePage(parent, 100, 50);
        auto* button = new QPushButton;
        AddControl(button, 77);
        FinishPage();
    }
    int OnCreate() override {
        log.push_back("create");
        return 1;
    }
    int OnMenuCommand(QWidget*, int id) override {
        log.push_back("menu " + std::to_string(id));
        return 0;
    }
    int OnControlCommand(QObject*, int id, int code) override {
        log.push_back("control " + std::to_string(id) + " " + std::to_string(code));
        return 0;
    }
    std::vector<std::string> log;
};

TEST(PageDispatch, ClicksAndMenusReachTheirHandlersAndAcceleratorsGoNowhere) {
    QWidget parent;
    RecordingPage page(&parent);
    page.ControlAs<QPushButton>(77)->click();
    EXPECT_EQ(page.OnCommand(page.GetWindow(), 12, nullptr, CommandCode::Clicked), 0);
    // An accelerator returns 1 and adds nothing to the log, whether or not a control comes with
    // it.
    EXPECT_EQ(page.OnCommand(page.GetWindow(), 13, page.Control(77), CommandCode::Accelerator), 1);
    EXPECT_EQ(page.OnCommand(page.GetWindow(), 14, nullptr, CommandCode::Accelerator), 1);
    EXPECT_EQ(page.log, (std::vector<std::string>{"create", "control 77 0", "menu 12"}));
    EXPECT_EQ(page.Control(77)->objectName(), QStringLiteral("77"));
    EXPECT_EQ(ControlName(FourCharCode("next")), QStringLiteral("next"));
}

TEST(RichTextPlaceholders, EveryOccurrenceIsReplacedAndNoneIsReported) {
    QTextBrowser box;
    box.setHtml(
        QStringLiteral("<p><b>%HOSTNAME% is running.</b></p><ul><li>Shut down "
                       "%HOSTNAME%</li></ul>"));
    EXPECT_EQ(ReplaceRichEditText(QStringLiteral("%HOSTNAME%"), QStringLiteral("Host A"), &box), 0);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("Host A is running.\nShut down Host A"));
    // The first call replaced both occurrences, so this one finds none and returns 1168 instead of
    // 0.
    EXPECT_EQ(ReplaceRichEditText(QStringLiteral("%HOSTNAME%"), QStringLiteral("x"), &box), 1168);
    // A replacement that holds the placeholder is not searched again.
    box.setPlainText(QStringLiteral("%N% and %N%"));
    EXPECT_EQ(ReplaceRichEditText(QStringLiteral("%N%"), QStringLiteral("[%N%]"), &box), 0);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("[%N%] and [%N%]"));
}

}  // namespace
}  // namespace installer
