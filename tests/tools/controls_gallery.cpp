// Renders the parameter controls under the program's style sheet into PNGs, to look at them:
//   controls_gallery <out folder> [ja]
// writes sliders.png (a parameter column), dialog.png and dialog_cmyk.png (the colour dialog in
// standalone use and as the image editor's server) and menu.png (the colour menu). Run it on a
// display (tests/support/with-xvfb.sh) or with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "controls/CheckboxControl.h"
#include "controls/ColorControl.h"
#include "controls/ColorConverterControl.h"
#include "controls/DynamicColorControl.h"
#include "controls/ListBoxControl.h"
#include "controls/RadioGroupControl.h"
#include "controls/RandomSeedControl.h"
#include "controls/SliderControl.h"
#include "controls/VLColorDialog.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "resources/EmulsorResources.h"
#include "tools/JapaneseTranslation.h"

namespace {

struct Texts {
    const char* filmType;
    const char* color;
    const char* mono;
    const char* format;
    const char* grainAmount;
    const char* grainSize;
    const char* highlights;
    const char* shadows;
    const char* halation;
    const char* filterColor;
    const char* dye;
    const char* disableGrain;
    const char* mix;
};

const Texts kEnglish = {"Film Type",       "Color",   "Black && White",
                        "Film Format:",    "Amount",  "Grain Size",
                        "Highlights",      "Shadows", "Halation",
                        "Filter",          "Dye 1",   "Disable grain in preview",
                        "Color Filter Mix"};
const Texts kJapanese = {"フィルムの種類",
                         "カラー",
                         "白黒",
                         "フィルム形式:",
                         "量",
                         "粒子サイズ",
                         "ハイライト",
                         "シャドウ",
                         "ハレーション",
                         "フィルター",
                         "色素 1",
                         "プレビューで粒子を無効にする",
                         "カラーフィルター ミックス"};

QString T(const char* text) {
    return QString::fromUtf8(text);
}

// A plain conversion for the server-mode dialog: C, M, Y = red, green, blue and no black ink
// (255), and back.
class GalleryHost : public FakeHostAdapter {
public:
    void ConvertColor(int fromMode, const HostColor& in, int toMode, HostColor& out) override {
        if (fromMode == toMode) {
            out = in;
        } else if ((fromMode == 0 && toMode == 2) || (fromMode == 2 && toMode == 0)) {
            out = {in[0], in[1], in[2], 255};
        }
    }
};

bool Save(QWidget& widget, const QString& path) {
    widget.show();
    QApplication::processEvents();
    if (!widget.grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool SaveColumn(const Texts& texts, const QString& path) {
    QWidget pane;
    pane.setObjectName(QStringLiteral("FilterWindow"));
    pane.setFixedWidth(320);
    auto* layout = new QVBoxLayout(&pane);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);

    auto* radio = new RadioGroupControl(Key::FiMO, T(texts.filmType), QString(), 2, 1);
    radio->AddChoice(Code::m7cf, T(texts.color), QString());
    radio->AddChoice(Code::m7bw, T(texts.mono), QString());
    radio->SetValueWithKey(Key::FiMO, Code::m7cf);
    layout->addWidget(radio);

    auto* list = new ListBoxControl(Key::CGff, T(texts.format), QString());
    list->AddItem(Code::fiF1, QStringLiteral("35mm"));
    list->AddItem(Code::fiF2, QStringLiteral("6x7"));
    list->AddItem(Code::fiF3, QStringLiteral("4x5"));
    list->SetValueWithKey(Key::CGff, Code::fiF1);
    layout->addWidget(list);

    const QStringList labels{T(texts.grainAmount), T(texts.grainSize), T(texts.highlights),
                             T(texts.shadows), T(texts.halation)};
    int width = 0;
    for (const QString& label : labels) {
        width = std::max(width, pane.fontMetrics().horizontalAdvance(label));
    }
    auto* amount = new IntSliderControl(Key::CGst, labels[0], QString(), 0, 100, width);
    amount->SetValueWithKey(Key::CGst, 35);
    auto* size = new DoubleSliderControl(0, labels[1], QString(), 1.0, 2.0, 0.8, 1.5, 0.1, width);
    size->SetDisplayValue(1.25);
    auto* highlights = new IntSliderControl(0, labels[2], QString(), -100, 100, width);
    highlights->SetDisplayValue(-20);
    auto* shadows = new IntSliderControl(0, labels[3], QString(), -100, 100, width);
    shadows->SetDisplayValue(15);
    auto* halation = new DoubleSliderControl(0, labels[4], QString(), 0.0, 1.0, 0.05, 0);
    halation->SetDisplayValue(0.4);
    for (QWidget* slider : {static_cast<QWidget*>(amount), static_cast<QWidget*>(size),
                            static_cast<QWidget*>(highlights), static_cast<QWidget*>(shadows),
                            static_cast<QWidget*>(halation)}) {
        layout->addWidget(slider);
    }

    auto* seed = new RandomSeedControl(Key::RndS);
    seed->SetValueWithKey(Key::RndS, 4711);
    layout->addWidget(seed);
    auto* check = new CheckboxControl(0, T(texts.disableGrain), QString());
    layout->addWidget(check);

    auto* hue = new DynamicColorControl(Key::CFfc, T(texts.filterColor), QString(), width);
    hue->SetValueWithKey(Key::CFfc, VLColor::FromRgb8(230, 140, 40).ToString());
    layout->addWidget(hue);
    auto* dye = new ColorControl(Key::CFd1, T(texts.dye), QString(), true);
    dye->SetValueWithKey(Key::CFd1, VLColor::FromRgb8(40, 110, 200).ToString());
    layout->addWidget(dye);

    auto* group = new QGroupBox(T(texts.mix));
    auto* groupLayout = new QVBoxLayout(group);
    auto* mix = new ColorConverterControl(Key::BWcc);
    mix->SetValueWithKey(Key::BWcc, QStringLiteral("0 40 -10 0 -40 10"));
    groupLayout->addWidget(mix);
    layout->addWidget(group);
    layout->addStretch();
    pane.adjustSize();
    return Save(pane, path);
}

bool SaveDialog(const QString& path) {
    VLColorDialog dialog(VLColor::FromRgb8(214, 122, 46), nullptr);
    return Save(dialog, path);
}

bool SaveMenu(const Texts& texts, const QString& path) {
    ColorControl control(Key::CFd2, T(texts.dye), QString(), true);
    if (auto history = ColorControl::SharedHistory()) {
        for (const QColor& color : {QColor(200, 60, 50), QColor(230, 190, 60), QColor(80, 150, 90),
                                    QColor(60, 110, 190)}) {
            history->Add(VLColor::FromQColor(color));
        }
    }
    ColorControl refreshed(Key::CFd3, T(texts.dye), QString(), true);
    QMenu* menu = refreshed.Menu();
    menu->popup(QPoint(100, 100));
    QApplication::processEvents();
    const bool saved = menu->grab().save(path, "PNG");
    menu->close();
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: controls_gallery <out folder> [ja]\n");
        return 2;
    }
    QApplication app(argc, argv);
    // The recent colours shown are the gallery's own, not the user's.
    QTemporaryDir preferences;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferences.path());
    InitEmulsorResources();
    QFile style(QStringLiteral(":styles/gray.txt"));
    if (!style.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no style sheet\n");
        return 1;
    }
    app.setStyleSheet(QString::fromUtf8(style.readAll()));
    const bool japanese = argc > 2 && QByteArray(argv[2]) == "ja";
    const Texts& texts = japanese ? kJapanese : kEnglish;
    // The controls' own texts (colour dialog, colour menu) come from the program's translation.
    QTranslator product;
    QTranslator framework;
    if (japanese && !InstallJapaneseTranslation(product, framework)) {
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    bool ok = SaveColumn(texts, out + QStringLiteral("/sliders.png")) &&
              SaveDialog(out + QStringLiteral("/dialog.png")) &&
              SaveMenu(texts, out + QStringLiteral("/menu.png"));
    // As the image editor's server the dialog offers CMYK.
    GalleryHost host;
    host.hostKind = 3;
    IGeneralFilter* context = CreateGeneralFilter(&host, 0);
    ok = ok && SaveDialog(out + QStringLiteral("/dialog_cmyk.png"));
    DestroyGeneralFilter(context);
    return ok ? 0 : 1;
}
