// The hidden matte box gets the preferences dialog's swatches when the program's neighbours are
// joined to the window.
#include <QComboBox>
#include <QImage>

#include "WindowTestSupport.h"
#include "main/WindowNeighbourHooks.h"
#include "services/PreferencesDialog.h"
#include "window/WindowNeighbours.h"

namespace {

class MatteSwatchesTest : public WindowTest {
protected:
    void TearDown() override {
        DropWindow();
        Neighbours() = WindowNeighbours();
        WindowTest::TearDown();
    }
    QImage Swatch(int index) {
        const int edge = PreferencesDialog::kStyleIconSize;
        return window_->matteBox->itemIcon(index)
            .pixmap(edge, edge)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(MatteSwatchesTest, EveryMatteHasItsSwatch) {
    InstallWindowNeighbours();
    MakeWindow();
    ASSERT_EQ(window_->matteBox->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(window_->matteBox->itemIcon(i).isNull()) << i;
    }
    // Black, Gray and White show their colour in the middle; the grid shows two colours.
    const int middle = PreferencesDialog::kStyleIconSize / 2;
    EXPECT_EQ(Swatch(1).pixel(middle, middle), qRgb(0, 0, 0));
    EXPECT_EQ(Swatch(2).pixel(middle, middle), QColor(Qt::gray).rgb());
    EXPECT_EQ(Swatch(3).pixel(middle, middle), qRgb(255, 255, 255));
    const QImage grid = Swatch(0);
    EXPECT_NE(grid.pixel(6, 6), grid.pixel(18, 6));
}

}  // namespace
