// Renders the parameter controls under the application style sheet into PNGs, to look at them:
//   QT_QPA_PLATFORM=offscreen control_gallery <out folder> [ja]
// writes tone-curve.png, texture-popup.png, split-toning.png and roll-up.png. The textures come
// from the staged factory folder of the build tree (or EMULSOR_DATA_DIR).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>

#include "controls/CurveCanvas.h"
#include "controls/SplitToningBar.h"
#include "controls/TextureSwitchControl.h"
#include "controls/VLRollUpControl.h"
#include "film/effects/SplitToning.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/ToneCurve.h"
#include "resources/EmulsorResources.h"

namespace {

// The tables below fill these fields by position, so a new field must go into both of them at the
// same place; two swapped strings would still compile.
struct Texts {
    const char* curveTitle;
    const char* grayTitle;
    const char* toningTitle;
    const char* colorMode;
    const char* grayMode;
    const char* expanded;
    const char* collapsed;
    const char* sample;
};

const Texts kEnglish{"Tone Curve", "Tone Curve (Gray)",      "Split Toning",
                     "Color film", "Black && White",         "Grain",
                     "Vignette",   "Grain size and strength"};
const Texts kJapanese{
    "トーンカーブ", "トーンカーブ（グレー）", "スプリットトーン", "カラーフィルム", "白黒", "粒子",
    "周辺光量",     "粒子のサイズと強さ"};

// The Japanese table holds text outside Latin-1, so the strings are decoded explicitly as UTF-8.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Showing the widget and running the event loop once lets pending layout and style work finish
// before the grab. A failed write is reported and returned as false, so the caller can go on with
// the other images.
bool Save(QWidget& widget, const QString& path) {
    widget.adjustSize();
    widget.show();
    QApplication::processEvents();
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The canvas is given the address of the caller's curve. In main both curves are declared before
// the window that shows them, so they are destroyed after it. The two bars match the canvas's side
// of 234: one runs along its left edge, the other along its bottom edge.
QWidget* CurveEditor(ToneCurve& curve, bool grayscale) {
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setSpacing(1);
    auto* canvas = new CurveCanvas(230, grayscale);
    canvas->setFixedSize(234, 234);
    canvas->SetCurve(&curve);
    auto* output = new CanvasBar;
    output->setFixedSize(7, 234);
    auto* input = new CanvasBar;
    input->setFixedSize(234, 7);
    grid->addWidget(output, 0, 0, Qt::AlignRight);
    grid->addWidget(canvas, 0, 1);
    grid->addWidget(input, 1, 1);
    return box;
}

QWidget* ToningRamp(int mode) {
    auto* bar = new SplitToningBar;
    bar->setFixedSize(280, 58);
    const int n = SplitToningBar::RampWidth(bar->width());
    // A QImage made from a raw pointer does not copy the pixels, so they must outlive this
    // function. There is one buffer for each form because both ramps are on screen together; a
    // second ramp of the same form would overwrite the pixels of the first.
    static QByteArray pixels[2];
    QByteArray& buffer = pixels[mode == Code::m7cf ? 0 : 1];
    buffer.resize(n * 3);
    RenderSplitToningRamp(
        mode == Code::m7cf ? SplitToningForm::kColor : SplitToningForm::kBlackAndWhite, 25, 80, 60,
        45, QStringLiteral("RGB: 40 90 200 "), QStringLiteral("RGB: 230 160 60 "), n,
        reinterpret_cast<unsigned char*>(buffer.data()));
    // One row of n RGB pixels, so the line length is n * 3 bytes. It is passed explicitly because
    // QImage otherwise assumes lines padded to four bytes.
    bar->SetImage(QImage(reinterpret_cast<const uchar*>(buffer.constData()), n, 1, n * 3,
                         QImage::Format_RGB888));
    // Positions 25 and 80 and the two colours repeat the values given to the ramp above; change
    // them together, or the handles no longer match the picture.
    for (const auto& [position, colour, selected] :
         {std::tuple{25, QColor(40, 90, 200), true}, std::tuple{80, QColor(230, 160, 60), false}}) {
        auto* handle = new Handles(bar);
        handle->SetSelected(selected);
        handle->SetColor(colour);
        // Centres the handle on its position and puts its bottom edge at y = 30: a handle 10 wide
        // at x = 70 starts at 65.
        handle->move(SplitToningBar::PositionX(position, bar->width()) - handle->width() / 2,
                     30 - handle->height());
    }
    return bar;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes are 2 for a missing folder argument, 1 when an image could not be written and 0
    // otherwise.
    if (argc < 2) {
        std::fprintf(stderr, "usage: control_gallery <out folder> [ja]\n");
        return 2;
    }
    QApplication app(argc, argv);
    InitEmulsorResources();
    // Not read again below, but declared before the widgets, so it goes out of scope after them.
    const auto filter = CreateFilter(0);
    const bool japanese = argc > 2 && QByteArray(argv[2]) == "ja";
    const Texts& texts = japanese ? kJapanese : kEnglish;
    if (japanese) {
        QFont font(QStringLiteral("IPAGothic"));
        font.setPointSize(9);
        QApplication::setFont(font);
    }
    // A style sheet that cannot be opened is no error: the images are then drawn in Qt's default
    // look.
    QFile style(QStringLiteral(":styles/gray.txt"));
    if (style.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(style.readAll()));
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The result is not checked, because a folder that could not be made shows up as failed writes
    // in Save.
    QDir().mkpath(out);

    ToneCurve colour;
    colour.Reset(-1);
    colour.SetPoint(0, 0.25f, 0.18f);
    colour.SetPoint(0, 0.7f, 0.8f);
    // Repeats the first coordinate of a point set just above, as the call on the gray curve does
    // with 0.3; move the point and this value together.
    colour.SelectPoint(0, 0.7f);
    colour.SetLevel(0, LevelMidtones, 0.35f);
    colour.SetPoint(1, 0.5f, 0.56f);
    colour.SetPoint(3, 0.4f, 0.33f);
    ToneCurve gray;
    gray.Reset(-1);
    gray.SetPoint(0, 0.3f, 0.2f);
    gray.SetPoint(0, 0.65f, 0.75f);
    gray.SelectPoint(0, 0.3f);
    gray.SetLevel(0, LevelContrast, 0.3f);
    gray.SetLevel(0, LevelShadows, -0.4f);

    QWidget curves;
    // Style sheet rules that select by the object name FilterWindow also match this stand-alone
    // window.
    curves.setObjectName(QStringLiteral("FilterWindow"));
    auto* curvesLayout = new QHBoxLayout(&curves);
    for (const auto& [title, curve, grayscale] :
         {std::tuple{texts.curveTitle, &colour, false}, std::tuple{texts.grayTitle, &gray, true}}) {
        // Created without a parent; adding the section to the layout makes it a child of the
        // window, which then deletes it.
        auto* section = new VLRollUpControl(U(title), U(title), 17, true, nullptr, true, true);
        section->AddCenteredWidget(CurveEditor(*curve, grayscale));
        curvesLayout->addWidget(section);
    }
    bool ok = Save(curves, out + QStringLiteral("/tone-curve.png"));

    QWidget toning;
    auto* toningLayout = new QVBoxLayout(&toning);
    auto* section = new VLRollUpControl(U(texts.toningTitle), U(texts.toningTitle), 17, true,
                                        nullptr, true, true);
    for (const auto& [label, mode] :
         {std::pair{texts.colorMode, Code::m7cf}, std::pair{texts.grayMode, Code::m7bw}}) {
        // The doubled ampersand is Qt's escape for controls that read a single one as a shortcut
        // mark. A label without a buddy shows its text as it is, so the pair is reduced to one.
        auto* caption = new QLabel(U(label).replace(QLatin1String("&&"), QLatin1String("&")));
        section->AddWidget(caption);
        section->AddWidget(ToningRamp(mode));
    }
    toningLayout->addWidget(section);
    // Save stands before the && so that it still runs after an earlier failure, while ok stays
    // false once it has been false.
    ok = Save(toning, out + QStringLiteral("/split-toning.png")) && ok;

    QWidget rolls;
    // With the width fixed, adjustSize in Save can change the height only.
    rolls.setFixedWidth(300);
    auto* rollsLayout = new QVBoxLayout(&rolls);
    auto* open = new VLRollUpControl(U(texts.expanded), QStringLiteral("GalleryOpen"), 17, true,
                                     nullptr, true, true);
    open->AddWidget(new QLabel(U(texts.sample)));
    // The last argument is just the default: an expanded state already stored in the preferences
    // for this title would show the section open.
    auto* shut = new VLRollUpControl(U(texts.collapsed), QStringLiteral("GalleryShut"), 17, true,
                                     nullptr, true, false);
    shut->AddWidget(new QLabel(U(texts.sample)));
    rollsLayout->addWidget(open);
    rollsLayout->addWidget(shut);
    rollsLayout->addStretch();
    ok = Save(rolls, out + QStringLiteral("/roll-up.png")) && ok;

    TextureSwitchControl chooser(Key::TBLy, QStringLiteral("Choose a border"),
                                 QStringLiteral("Border"));
    chooser.show();
    chooser.Popup()->ShowAt(QPoint(0, 0), QPoint(10, 10));
    // Set after ShowAt, so the picture does not depend on the opacity that call leaves behind.
    chooser.Popup()->setWindowOpacity(1.0);
    // Row 1 exists only with two or more entries; with fewer the selection stays as it is and the
    // popup is still saved.
    if (chooser.Popup()->TextureListWidget()->count() > 1)
        chooser.Popup()->TextureListWidget()->setCurrentRow(1);
    ok = Save(*chooser.Popup(), out + QStringLiteral("/texture-popup.png")) && ok;
    QWidget chooserFrame;
    auto* frameLayout = new QHBoxLayout(&chooserFrame);
    chooser.setParent(&chooserFrame);
    frameLayout->addWidget(&chooser);
    ok = Save(chooserFrame, out + QStringLiteral("/texture-chooser.png")) && ok;
    // The frame is declared after the chooser and so is destroyed first, and a widget deletes its
    // children. Without this the frame would delete the chooser, which lives on the stack.
    chooser.setParent(nullptr);
    return ok ? 0 : 1;
}
