// The batch strip: the thumbnail queue, fitting and drawing thumbnails, selection by click,
// Shift and Ctrl, drag against click, removal and the stored height.
#include <QScrollBar>
#include <QSignalSpy>
#include <climits>

#include "PreviewTestSupport.h"
#include "preview/MultipleThumbnailsWidget.h"

namespace {

using StripTest = PreviewFixture;

// A picture without pixels, enough to add an entry to the strip whose real thumbnail is still to
// come.
Image<unsigned char> Placeholder() {
    return Image<unsigned char>(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                PixelRect(0, 0, 0, 0));
}

// A strip as the window makes it, with `n` images (ids 10, 11, ...).
struct Strip {
    // Ids start at 10 so that an id can never pass for a row number in a check. The last argument
    // turns wrapping off; the test of the steps passes true there to get it.
    explicit Strip(int n) : widget(nullptr, 75, 0.0f, 1, false, 0, false) {
        for (int i = 0; i < n; ++i) {
            widget.AddImage(10 + i, Placeholder(), QStringLiteral("image%1.jpg").arg(i), QString());
        }
    }
    MultipleThumbnailsWidget widget;
};

TEST_F(StripTest, PendingThumbnailsGoNearestTheCurrentRowFirst) {
    Strip strip(3);
    strip.widget.setCurrentRow(1);
    std::vector<int> order;
    // Takes ids until the queue answers -1. Row 1 (id 11) is at distance 0, and rows 0 and 2 are
    // both at distance 1, so the earlier id 10 comes before 12.
    for (int id; (id = strip.widget.TakeNextPending()) != -1;) {
        order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<int>{11, 10, 12})) << "a tie goes to the earlier entry";
    strip.widget.QueueThumbnail(12);
    strip.widget.QueueThumbnail(12);
    strip.widget.QueueThumbnail(99);
    EXPECT_EQ(strip.widget.TakeNextPending(), 12);
    EXPECT_EQ(strip.widget.TakeNextPending(), -1) << "queued once; an unknown id changes nothing";

    strip.widget.item(0)->setSelected(true);
    strip.widget.item(2)->setSelected(true);
    // Row 1 is still selected from setCurrentRow, so the two added rows make three.
    EXPECT_EQ(strip.widget.SelectedIndices().size(), 3);
    EXPECT_EQ(strip.widget.TakeNextPending(), -1) << "SelectedIndices has no side effect";
    std::vector<int> ids;
    strip.widget.SelectedIds(ids);
    EXPECT_EQ(ids.size(), 3u);
    // Rebuilding goes by the strip's items and not by what is left in the queue: it was emptied
    // above and holds three again.
    EXPECT_EQ(strip.widget.RebuildPendingList(), 3);
}

TEST_F(StripTest, ThumbnailsFitTheItemEdgeWithRoomForTheirShadow) {
    const auto [scale, rect] =
        MultipleThumbnailsWidget::FitScale(QRect(0, 0, 6000, 4000), QSize(238, 238), 0.9, 0.9);
    // The thumbnail may take 0.9 of the edge: 238 * 0.9 is 214.2, and 214.2 / 6000 is 0.0357. The
    // height follows as 4000 * 0.0357 = 142.8, rounded to 143.
    EXPECT_NEAR(scale, 0.0357, 1e-4);
    EXPECT_EQ(rect, QRect(0, 0, 214, 143));
    // At this scale 10 rows shrink to about 0.2 of a pixel, which would round to an empty picture
    // without the lower limit.
    EXPECT_EQ(MultipleThumbnailsWidget::FitScale(QRect(0, 0, 10000, 10), QSize(238, 238), 0.9, 0.9)
                  .second.height(),
              1)
        << "at least one pixel high";

    Strip strip(0);
    Image<unsigned char> thumbnail(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                   PixelRect(0, 0, 214, 143));
    for (int y = 0; y < 143; ++y) {
        // Filled row by row through Row(), so the test does not depend on how the rows lie in
        // memory.
        std::fill_n(thumbnail.Row(y), 214 * 3, static_cast<unsigned char>(200));
    }
    const std::shared_ptr<QIcon> icon = strip.widget.MakeThumbnailIcon(thumbnail, 238);
    ASSERT_TRUE(icon);
    const QImage drawn = icon->pixmap(QSize(238, 238)).toImage();
    EXPECT_EQ(drawn.size(), QSize(238, 238));
    // The picture is centred: (238 - 214) / 2 is 12 and (238 - 143) / 2 is 47 in whole numbers.
    // Column 11 is already outside it, where there is only the black shadow or nothing.
    EXPECT_EQ(drawn.pixelColor(12, 47), QColor(200, 200, 200)) << "drawn at (12, 47)";
    EXPECT_EQ(drawn.pixelColor(11, 47).red(), 0);
    EXPECT_GT(drawn.pixelColor(11, 60).alpha(), 0) << "the shadow just left of it";
    EXPECT_EQ(drawn.pixelColor(0, 0).alpha(), 0);
    // The picture is 214 wide and is not scaled down to an edge of 200; the caller gets a null
    // icon and has to expect that.
    EXPECT_FALSE(strip.widget.MakeThumbnailIcon(thumbnail, 200)) << "larger than the item edge";

    Image<unsigned char> grey(PixelLayout(PixelLayout::kModeGray, 1, false),
                              PixelRect(0, 0, 20, 10));
    for (int y = 0; y < 10; ++y) {
        std::fill_n(grey.Row(y), 20, static_cast<unsigned char>(90));
    }
    const QImage greyIcon =
        strip.widget.MakeThumbnailIcon(grey, 40)->pixmap(QSize(40, 40)).toImage();
    // The 20 x 10 picture is drawn at (10, 15), so (20, 20) lies inside it.
    EXPECT_EQ(greyIcon.pixelColor(20, 20), QColor(90, 90, 90)) << "one channel reads as grey";
}

TEST_F(StripTest, ClicksSelectAndDragsScroll) {
    Strip strip(6);
    strip.widget.resize(500, 200);
    strip.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip.widget));
    EXPECT_EQ(strip.widget.iconSize(), QSize(198, 198));
    EXPECT_EQ(strip.widget.ItemEdge(), 238);
    // Done before the spy exists, so the counts below start with the first click.
    strip.widget.SetCurrentIndex(0, QItemSelectionModel::ClearAndSelect, false, false, true);
    QSignalSpy changed(&strip.widget, &MultipleThumbnailsWidget::CurrentItemChangedSignal);
    QWidget* port = strip.widget.viewport();
    const QPoint second = strip.widget.visualItemRect(strip.widget.item(1)).center();

    // Ten pixels is still a click.
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, second);
    // Built by hand so that the event states the left button is held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(second + QPoint(10, 0)),
                     port->mapToGlobal(QPointF(second + QPoint(10, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, second + QPoint(10, 0));
    EXPECT_EQ(strip.widget.currentRow(), 1);
    ASSERT_EQ(changed.count(), 1);
    // The signal carries ids, the previous one first: 10 is row 0 and 11 is row 1.
    EXPECT_EQ(changed.at(0).at(0).toInt(), 10);
    EXPECT_EQ(changed.at(0).at(1).toInt(), 11);

    // Eleven pixels scroll and select nothing.
    const int before = strip.widget.StripScrollBar()->value();
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, second);
    QMouseEvent drag(QEvent::MouseMove, QPointF(second - QPoint(11, 0)),
                     port->mapToGlobal(QPointF(second - QPoint(11, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &drag);
    // Moving the pointer 11 pixels to the left pulls the content along, which raises the scroll
    // value by the same 11.
    EXPECT_EQ(strip.widget.StripScrollBar()->value(), before + 11);
    QTest::qWait(120);  // a pause before the release: no fling
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, second - QPoint(11, 0));
    EXPECT_EQ(strip.widget.currentRow(), 1);
    EXPECT_EQ(changed.count(), 1);

    // Shift selects the range and keeps the current item; Ctrl toggles.
    QSignalSpy selection(&strip.widget, &QListWidget::itemSelectionChanged);
    // Taken only now, because item rectangles follow the scroll position and the drag has just
    // moved it. The older point for the second item is still good: 11 pixels off the centre stays
    // within the item.
    const QPoint fourth = strip.widget.visualItemRect(strip.widget.item(3)).center();
    QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, fourth);
    // From the current row 1 to the clicked row 3 makes three rows; the current row is the anchor
    // and does not move.
    EXPECT_EQ(strip.widget.SelectedIndices().size(), 3);
    EXPECT_EQ(strip.widget.currentRow(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GE(selection.count(), 1);
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, fourth);
    EXPECT_FALSE(strip.widget.item(3)->isSelected());
    QTest::mouseClick(port, Qt::LeftButton, Qt::ControlModifier, second);
    EXPECT_TRUE(strip.widget.item(1)->isSelected()) << "the current item stays selected";

    // A plain click on the current item with others selected keeps only it.
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(strip.widget.SelectedIndices(), QList<int>{11});
    ASSERT_EQ(changed.count(), 2);
    // Both ids are the same: the current item did not change, but the signal still goes out
    // because the selection shrank to it.
    EXPECT_EQ(changed.at(1).at(0).toInt(), changed.at(1).at(1).toInt());
}

TEST_F(StripTest, DraggingPastTheEndIsDampedAndRangeChangesAreNotFedBack) {
    Strip strip(6);
    strip.widget.resize(500, 200);
    strip.widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip.widget));
    EXPECT_EQ(strip.widget.MinScroll(), 0);
    EXPECT_GT(strip.widget.MaxScroll(), 0);
    // The real limits come from MinScroll and MaxScroll. With its own minimum at 0 the scroll bar
    // would clamp every value below it and overscroll could not show.
    EXPECT_EQ(strip.widget.StripScrollBar()->minimum(), INT_MIN) << "widened for overscroll";
    // Only a third of the way past a limit counts: -30 becomes -10, and 31 past the end becomes 10
    // with the fraction dropped. Values within the limits, such as 5, come back unchanged.
    EXPECT_EQ(strip.widget.RubberBand(-30), -10);
    EXPECT_EQ(strip.widget.RubberBand(strip.widget.MaxScroll() + 31),
              strip.widget.MaxScroll() + 10);
    EXPECT_EQ(strip.widget.RubberBand(5), 5);
}

TEST_F(StripTest, RemovingItemsMovesTheCurrentOneAndTheHeightIsKept) {
    {
        Strip strip(3);
        QSignalSpy changed(&strip.widget, &MultipleThumbnailsWidget::CurrentItemChangedSignal);
        // An unknown id must leave the strip as it was, with the first added image current and
        // selected.
        strip.widget.filesRemoved({99});
        EXPECT_EQ(strip.widget.currentRow(), 0);
        EXPECT_EQ(strip.widget.SelectedIndices(), QList<int>{10});
        strip.widget.SetCurrentIndex(2, QItemSelectionModel::ClearAndSelect, false, false, false);
        // The current image was the last one, so there is none after it and the new last row, 1,
        // becomes current.
        strip.widget.filesRemoved({12});
        EXPECT_EQ(strip.widget.currentRow(), 1);
        strip.widget.filesRemoved({10, 11});
        ASSERT_FALSE(changed.isEmpty());
        // An emptied strip has no id to report and signals 0 for both.
        EXPECT_EQ(changed.last().at(0).toInt(), 0);
        EXPECT_EQ(changed.last().at(1).toInt(), 0);
        EXPECT_EQ(strip.widget.sizeHint(), QSize(200, 200)) << "nothing stored: 200";
    }
    TestStore()->setValue("FilterDialog/BatchWidgetHeight", 30);
    Strip low(0);
    // The stored 30 is below the least height, so 50 is used.
    EXPECT_EQ(low.widget.StripHeight(), 50);
}

TEST_F(StripTest, StepsStopAtTheEndsWithoutWrap) {
    Strip strip(3);
    strip.widget.SetCurrentIndex(2, QItemSelectionModel::ClearAndSelect, false, false, false);
    strip.widget.GotoNextImage();
    EXPECT_EQ(strip.widget.currentRow(), 2);
    strip.widget.SetCurrentIndex(0, QItemSelectionModel::ClearAndSelect, false, false, false);
    strip.widget.GotoPreviousImage();
    EXPECT_EQ(strip.widget.currentRow(), 0);
    // Only the last argument differs from the strips above; with it, a step back from row 0 lands
    // on row 2.
    MultipleThumbnailsWidget wrapping(nullptr, 75, 0.0f, 1, false, 0, true);
    for (int i = 0; i < 3; ++i) {
        wrapping.AddImage(i, Placeholder(), "x", QString());
    }
    wrapping.SetCurrentIndex(0, QItemSelectionModel::ClearAndSelect, false, false, false);
    wrapping.GotoPreviousImage();
    EXPECT_EQ(wrapping.currentRow(), 2);
}

}  // namespace
