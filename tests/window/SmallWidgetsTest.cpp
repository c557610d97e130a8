// The news button's count badge and the parameter pages' wheel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "WindowTestSupport.h"
#include "window/ControlLayoutWidget.h"
#include "window/CustomButton.h"

namespace {

bool IsBadgeRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// The badge's red columns along its middle row: first and last, or -1 when none.
struct RedSpan {
    int left = -1;
    int right = -1;
};

RedSpan RedColumns(const QImage& image, int row) {
    RedSpan span;
    for (int x = 0; x < image.width(); ++x) {
        if (IsBadgeRed(image.pixel(x, row))) {
            if (span.left < 0) {
                span.left = x;
            }
            span.right = x;
        }
    }
    return span;
}

bool AnyRed(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        if (RedColumns(image, y).left >= 0) {
            return true;
        }
    }
    return false;
}

TEST(NotifierBadge, SitsAtTheTopRightAndGrowsToTheLeftWithMoreDigits) {
    NotifierButton button;
    button.setFixedSize(48, 40);
    button.badgeText.clear();
    EXPECT_FALSE(AnyRed(button.grab().toImage()));

    // The badge is measured with the button's font: W = text width + 6, H = text height + 3.
    const QFontMetricsF metrics(button.font());
    int rightEnd = -1;
    int previousLeft = button.width();
    for (const char* count : {"3", "12", "128"}) {
        SCOPED_TRACE(count);
        button.badgeText = QString::fromLatin1(count);
        const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF text = metrics.boundingRect(button.badgeText);
        const double w = text.width() + 6;
        const double h = text.height() + 3;
        const int middle = static_cast<int>(2 + h / 4);  // above the white digits
        const RedSpan span = RedColumns(image, middle);
        ASSERT_GE(span.left, 0);
        // The outline is black and one pixel wide around the red: the fill ends inside
        // width - 3 on the right and starts inside its left edge.
        EXPECT_NEAR(span.right, button.width() - 4, 1);
        EXPECT_NEAR(span.left, (button.width() - 3) - w + 1, 1.5);
        if (rightEnd >= 0) {
            EXPECT_EQ(span.right, rightEnd);
        }
        rightEnd = span.right;
        EXPECT_LT(span.left, previousLeft);
        previousLeft = span.left;
        // Nothing red above the badge's top edge at 2, nor right of its end.
        EXPECT_EQ(RedColumns(image, 0).left, -1);
        for (int y = 0; y < image.height(); ++y) {
            EXPECT_FALSE(IsBadgeRed(image.pixel(button.width() - 2, y))) << y;
        }
        // The digits are white inside the red.
        bool white = false;
        for (int y = 2; y < 2 + h && !white; ++y) {
            for (int x = span.left; x <= span.right && !white; ++x) {
                const QRgb p = image.pixel(x, y);
                white = qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230;
            }
        }
        EXPECT_TRUE(white);
    }
}

TEST(NotifierBadge, StaysInsideANarrowButton) {
    NotifierButton button;
    const QFontMetricsF metrics(button.font());
    // Narrower than the text's badge would be.
    button.setFixedSize(static_cast<int>(metrics.boundingRect("99+").width()) + 4, 30);
    button.badgeText = "99+";
    const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool red = false;
    for (int y = 0; y < image.height(); ++y) {
        const RedSpan span = RedColumns(image, y);
        red = red || span.left >= 0;
        EXPECT_TRUE(span.left < 0 || span.left >= 1) << y;  // the outline's column stays inside
    }
    EXPECT_TRUE(red);
}

// Wheel turns with the given angle delta over the page; whether the page took it.
bool Turn(TabWidget& page, QPoint angle) {
    const QPointF at(page.viewport()->rect().center());
    QWheelEvent wheel(at, page.viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page.viewport(), &wheel);
    return wheel.isAccepted();
}

TEST(ParameterPageWheel, BothOrientationsScrollUnlessSidewaysIsRefused) {
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "refused");
        TabWidget page(allowed);
        page.resize(200, 150);
        // Content larger than the page in both directions.
        auto* content = new QWidget();
        content->setFixedSize(600, 900);
        page.setWidget(content);
        page.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        page.show();
        QApplication::processEvents();
        ASSERT_GT(page.horizontalScrollBar()->maximum(), 0);

        EXPECT_TRUE(Turn(page, QPoint(0, -120)));
        EXPECT_GT(page.verticalScrollBar()->value(), 0);
        EXPECT_EQ(Turn(page, QPoint(-120, 0)), allowed);
        EXPECT_EQ(page.horizontalScrollBar()->value() > 0, allowed);
    }
}

class ParameterPagesTest : public WindowTest {};

// The pane's pages are made with the sideways wheel allowed.
TEST_F(ParameterPagesTest, ThePanesPagesTakeTheSidewaysWheel) {
    class PagedWindow : public FilterWindow {
    public:
        using FilterWindow::FilterWindow;
        void BuildParameterTabs() override {
            page = qobject_cast<TabWidget*>(
                CreateTabPage(this, QStringLiteral("Page"), QStringLiteral("Page"), true));
        }
        TabWidget* page = nullptr;
    };
    auto window = std::make_unique<PagedWindow>(nullptr, Qt::Window);
    window->Initialize();
    ASSERT_NE(window->page, nullptr);
    EXPECT_TRUE(window->page->horizontalWheel);
    ControlLayoutWidget column(1);
    EXPECT_TRUE(column.scrollArea->horizontalWheel);
    window_ = std::move(window);
}

}  // namespace
