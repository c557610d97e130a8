// Renders the parameter controls under the program's style sheet into PNGs, to look at them:
//   controls_gallery <out folder> [ja]
// writes sliders.png (a parameter column), dialog.png and dialog_cmyk.png (the colour dialog in
// standalone use and as the image editor's server), menu.png (the colour menu), tone-curve.png
// (the colour and the grey curve editor), split-toning.png (both filter modes), textures.png,
// texture-popup.png and texture-popup-dust.png (the textures page and its border and dust
// choosers over the staged factory textures) and roll-up.png (an expanded and a collapsed section).
// Run it on a display (tests/support/with-xvfb.sh) or with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "app/BaseGraphicsApplication.h"
#include "controls/CheckboxControl.h"
#include "controls/ColorControl.h"
#include "controls/ColorConverterControl.h"
#include "controls/DynamicColorControl.h"
#include "controls/ListBoxControl.h"
#include "controls/RadioGroupControl.h"
#include "controls/RandomSeedControl.h"
#include "controls/SliderControl.h"
#include "controls/SplitToning.h"
#include "controls/TextureBrowser.h"
#include "controls/TextureSwitchControl.h"
#include "controls/ToneCurveControl.h"
#include "controls/VLColorDialog.h"
#include "controls/VLRollUpControl.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "model/SingleLayer.h"
#include "resources/EmulsorResources.h"
#include "tools/JapaneseTranslation.h"

namespace {

// Builds groups of parameter controls with fixed sample values in throwaway widgets and writes
// grabs of them as PNG files. main first sets the style sheet, translation and interface font,
// since the controls are measured and drawn with them. The sliders, the plain colour dialog and
// the colour menu are then taken without a filter context, the other pictures while one exists.
// Success travels back as a bool and becomes the exit code. The labels come from two tables filled
// by position, so a new field needs an entry at the same place in both.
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
    const char* curve;
    const char* grayCurve;
    const char* toning;
    const char* textures;
    const char* expanded;
    const char* collapsed;
};

// Filled in the field order of Texts; a missing entry would move the later labels up and leave the
// last pointer null without a compile error. The doubled ampersand is Qt's escape for a literal
// one in texts where a single one marks a shortcut key.
const Texts kEnglish = {"Film Type",
                        "Color",
                        "Black && White",
                        "Film Format:",
                        "Amount",
                        "Grain Size",
                        "Highlights",
                        "Shadows",
                        "Halation",
                        "Filter",
                        "Dye 1",
                        "Disable grain in preview",
                        "Color Filter Mix",
                        "Tone Curve",
                        "Tone Curve (Gray)",
                        "Split Toning",
                        "Borders && Textures",
                        "Grain",
                        "Vignette"};
// Same order as kEnglish. The texts are longer or shorter than the English ones, so widths have to
// be measured rather than fixed.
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
                         "カラーフィルター ミックス",
                         "トーンカーブ",
                         "トーンカーブ（グレー）",
                         "スプリットトーン",
                         "フレームとテクスチャ",
                         "粒子",
                         "周辺光量"};

// Decodes as UTF-8, which the Japanese table needs; a Latin-1 conversion would turn its labels
// into garbage.
QString T(const char* text) {
    return QString::fromUtf8(text);
}

// A plain conversion for the server-mode dialog: C, M, Y = red, green, blue and no black ink
// (255), and back.
class GalleryHost : public FakeHostAdapter {
public:
    // One formula serves both directions: the first three numbers are copied and the fourth
    // becomes 255, so {214, 122, 46, x} turns into {214, 122, 46, 255} whichever way it goes. For
    // other pairs of modes `out` keeps what the caller had in it.
    void ConvertColor(int fromMode, const HostColor& in, int toMode, HostColor& out) override {
        if (fromMode == toMode) {
            out = in;
        } else if ((fromMode == 0 && toMode == 2) || (fromMode == 2 && toMode == 0)) {
            out = {in[0], in[1], in[2], 255};
        }
    }
};

// Shows the widget and handles the waiting events before the grab, so that show, resize and layout
// handlers have had their turn. The widget stays visible afterwards; the caller hides or destroys
// it. A failed write is reported with its path and answered with false.
bool Save(QWidget& widget, const QString& path) {
    widget.show();
    QApplication::processEvents();
    if (!widget.grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The controls are created without a parent; adding them to the layout makes them children of the
// pane, which deletes them when it leaves scope.
bool SaveColumn(const Texts& texts, const QString& path) {
    QWidget pane;
    // A Qt style sheet can select a widget by its object name, so rules written for #FilterWindow
    // apply to this pane too.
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

    // The sliders below pick their label by index, so the order here must match theirs.
    const QStringList labels{T(texts.grainAmount), T(texts.grainSize), T(texts.highlights),
                             T(texts.shadows), T(texts.halation)};
    // Becomes the widest label in pixels, in the pane's own font, and is handed on as a common
    // width. With labels of 40, 62 and 55 pixels it ends at 62.
    int width = 0;
    for (const QString& label : labels) {
        width = std::max(width, pane.fontMetrics().horizontalAdvance(label));
    }
    auto* amount = new IntSliderControl(Key::CGst, labels[0], QString(), 0, 100, width);
    amount->SetValueWithKey(Key::CGst, 35);
    auto* size = new DoubleSliderControl(0, labels[1], QString(), 1.0, 2.0, 0.8, 1.5, 0.1, width);
    // A slider made with key 0 has no parameter key to address it by, so its value is set through
    // SetDisplayValue instead of SetValueWithKey.
    size->SetDisplayValue(1.25);
    auto* highlights = new IntSliderControl(0, labels[2], QString(), -100, 100, width);
    highlights->SetDisplayValue(-20);
    auto* shadows = new IntSliderControl(0, labels[3], QString(), -100, 100, width);
    shadows->SetDisplayValue(15);
    auto* halation = new DoubleSliderControl(0, labels[4], QString(), 0.0, 1.0, 0.05, 0);
    halation->SetDisplayValue(0.4);
    // The casts give the braced list a single element type; with mixed slider pointers the loop
    // would not compile.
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
    // Colours reach the controls as text, so the sample colour is built as a VLColor and converted
    // with ToString rather than written out by hand.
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
    // The stretch takes up spare height at the bottom, so the controls stay packed at the top.
    layout->addStretch();
    // Fits the pane to its contents; as the width is fixed at 320, only the height follows.
    pane.adjustSize();
    return Save(pane, path);
}

// Called twice with the same colour. The pictures differ only by what exists when the dialog is
// built: no filter context the first time, one with the server-mode host the second. The dialog is
// shown through Save and not executed, so nothing waits for an answer.
bool SaveDialog(const QString& path) {
    VLColorDialog dialog(VLColor::FromRgb8(214, 122, 46), nullptr);
    return Save(dialog, path);
}

// The menu is taken from a second control, built after the four sample colours have been added, so
// the picture does not depend on the first control noticing the change. Without a shared history
// the menu is still drawn, just without these colours.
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
    // popup returns at once, while exec would sit in its own event loop until somebody closed the
    // menu.
    menu->popup(QPoint(100, 100));
    QApplication::processEvents();
    // Written directly and not through Save, as the menu is already open; a failure here prints
    // nothing and shows only in the exit code.
    const bool saved = menu->grab().save(path, "PNG");
    menu->close();
    return saved;
}

// A section of the parameter pane holding one control.
VLRollUpControl* Section(const QString& title, QWidget* control, bool expanded = true) {
    // The callers put the section into a layout straight away, which gives it a parent and with
    // that an owner.
    auto* section = new VLRollUpControl(title, title, 17, true, nullptr, true, expanded);
    section->setFixedWidth(320);
    section->AddWidget(control);
    return section;
}

bool SaveToneCurves(const Texts& texts, const QString& path) {
    QWidget pane;
    auto* layout = new QHBoxLayout(&pane);
    auto* colour = new ToneCurveControl(nullptr, false);
    // The leading 4 fits the four x y pairs at the end: (0, 0), (0.25, 0.18), (0.7, 0.8) and (1,
    // 1). The red and blue curves have 3 in front and three pairs at the end, so count and pairs
    // have to be changed together.
    colour->SetValueWithKey(Key::CErg,
                            QStringLiteral("RGBCurve: 4 0.35 0 0 0 0 0 0.25 0.18 0.7 0.8 1 1"));
    colour->SetValueWithKey(Key::CEre, QStringLiteral("RedCurve: 3 0 0 0 0 0 0 0.5 0.56 1 1"));
    colour->SetValueWithKey(Key::CEbl, QStringLiteral("BlueCurve: 3 0 0 0 0 0 0 0.4 0.33 1 1"));
    // Both calls aim at the curve's third point, (0.7, 0.8), so they must follow the value that
    // creates it and change with it. They stand in for a user's pointer, so the picture shows the
    // editor in use.
    colour->Curve().SelectPoint(0, 0.7f);
    colour->OnmouseMoved(0.7f, 0.8f, true, false);
    auto* gray = new ToneCurveControl(nullptr, true);
    gray->SetValueWithKey(Key::CErg,
                          QStringLiteral("RGBCurve: 4 0 0.3 -0.4 0 0 0 0.3 0.2 0.65 0.75 1 1"));
    layout->addWidget(Section(T(texts.curve), colour), 0, Qt::AlignTop);
    layout->addWidget(Section(T(texts.grayCurve), gray), 0, Qt::AlignTop);
    pane.adjustSize();
    return Save(pane, path);
}

// Needs a filter context: the ramp follows its filter mode.
bool SaveSplitToning(const Texts& texts, const QString& path) {
    QWidget pane;
    auto* layout = new QHBoxLayout(&pane);
    for (const auto& [mode, label] :
         {std::pair{Code::m7cf, texts.color}, std::pair{Code::m7bw, texts.mono}}) {
        // Set before the control is built, so that it starts in the right mode. Instance() needs
        // the context main has created. The mode is not put back: after the loop the parameters
        // stay at black and white for the pictures that follow.
        GeneralFilter::Instance()->CurrentParameters().insert(Key::FiMO, mode);
        auto* toning = new SplitToning;
        auto* section = Section(T(texts.toning) + QStringLiteral(" – ") + T(label), toning);
        layout->addWidget(section, 0, Qt::AlignTop);
        section->adjustSize();
        section->show();  // the ramp is rendered for the bar's width
        QApplication::processEvents();
        // QVariant lets colour texts and whole numbers share one list. Both modes get the same
        // values, so the two halves of the picture differ only by the mode.
        const std::pair<int, QVariant> values[] = {{Key::BW1c, QStringLiteral("RGB: 40 90 200 ")},
                                                   {Key::BW2c, QStringLiteral("RGB: 230 160 60 ")},
                                                   {Key::BW1s, 60},
                                                   {Key::BW2s, 45},
                                                   {Key::BW1p, 25},
                                                   {Key::BW2p, 80}};
        for (const auto& [key, value] : values)
            toning->SetValueWithKey(key, value);
    }
    pane.adjustSize();
    return Save(pane, path);
}

// Starts from Reset, so fields not named here keep their reset values, and answers the layer as
// text, the form in which the browser takes it.
QString Layer(const QString& file, float opacity, float zoom) {
    SingleLayer layer;
    layer.Reset();
    layer.SetFileName(file);
    layer.opacity = opacity;
    layer.zoom = zoom;
    layer.enabled = true;
    return layer.ToString();
}

bool SaveTextures(const Texts& texts, const QString& pagePath, const QString& popupPath,
                  const QString& dustPopupPath) {
    QWidget pane;
    auto* layout = new QVBoxLayout(&pane);
    auto* browser = new TextureBrowser(&pane);
    layout->addWidget(Section(T(texts.textures), browser));
    browser->SetValueWithKey(Key::TBLy, Layer(QStringLiteral("GrungeFrame1_rgb.jpg"), 1.0f, 1.1f));
    browser->SetValueWithKey(Key::TLLy,
                             Layer(QStringLiteral("LightLeak_CornerBlob_rgb.jpg"), 0.7f, 1.5f));
    browser->SetValueWithKey(Key::TDLy, Layer(QStringLiteral("dust6_rgb.jpg"), 0.8f, 1.0f));
    browser->SetValueWithKey(Key::TLpr, 30);
    pane.adjustSize();
    // The page is taken before a chooser opens, so no popup is part of it.
    bool ok = Save(pane, pagePath);
    for (const auto& [key, path] : {std::pair{Key::TBLy, popupPath}, {Key::TDLy, dustPopupPath}}) {
        // The popup is borrowed from the browser's chooser, so it is hidden after use and not
        // deleted; the pane must stay alive until the loop is done.
        TextureSwitchPopup* popup = browser->Chooser(key)->Popup();
        popup->ShowAt(QPoint(0, 0), QPoint(10, 10));
        // Forces full opacity, whatever ShowAt has left, so the grab does not depend on timing.
        popup->setWindowOpacity(1.0);
        // Save stands on the left so that it runs even after a failure, while `ok` keeps the
        // earlier result.
        ok = Save(*popup, path) && ok;
        popup->hide();
    }
    return ok;
}

bool SaveRollUps(const Texts& texts, const QString& path) {
    QWidget pane;
    pane.setFixedWidth(340);
    auto* layout = new QVBoxLayout(&pane);
    const QString amount = T(texts.grainAmount);
    auto* open = new IntSliderControl(0, amount, QString(), 0, 100, 0);
    open->SetDisplayValue(35);
    // Gets no value, because its section is collapsed and the slider is not meant to be seen.
    auto* shut = new IntSliderControl(0, amount, QString(), 0, 100, 0);
    layout->addWidget(Section(T(texts.expanded), open, true));
    layout->addWidget(Section(T(texts.collapsed), shut, false));
    layout->addStretch();
    pane.adjustSize();
    return Save(pane, path);
}

}  // namespace

// Exit codes: 2 for a missing folder argument, 1 when the set-up or a picture fails, 0 when
// everything was written.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: controls_gallery <out folder> [ja]\n");
        return 2;
    }
    QApplication app(argc, argv);
    // The recent colours shown are the gallery's own, not the user's.
    QTemporaryDir preferences;
    // Has to come before the first control reads its settings, as QSettings objects that already
    // exist keep their old path. The folder is removed when main returns.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferences.path());
    // The style sheet is opened through a resource path (the leading colon), so the resources are
    // initialised first.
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
    // The application keeps only pointers to installed translators, so both live in main until the
    // last picture; declared after `app`, they are destroyed before it.
    QTranslator framework;
    if (japanese && !InstallJapaneseTranslation(product, framework)) {
        return 1;
    }
    // The interface font of the language, as the program chooses it.
    QLocale::setDefault(japanese ? QLocale(QLocale::Japanese, QLocale::Japan)
                                 : QLocale(QLocale::English, QLocale::UnitedStates));
    // Follows the default locale just set, on which the choice of font depends.
    BaseGraphicsApplication::initApplicationFont();
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    // These three are chained: when one fails, the rest of the chain and the CMYK dialog below are
    // skipped. The later pictures are tried in any case.
    bool ok = SaveColumn(texts, out + QStringLiteral("/sliders.png")) &&
              SaveDialog(out + QStringLiteral("/dialog.png")) &&
              SaveMenu(texts, out + QStringLiteral("/menu.png"));
    // As the image editor's server the dialog offers CMYK.
    GalleryHost host;
    // Set before the context is created from this host. The context works with a pointer to it, so
    // the host must outlive it.
    host.hostKind = 3;
    IGeneralFilter* context = CreateGeneralFilter(&host, 0);
    ok = ok && SaveDialog(out + QStringLiteral("/dialog_cmyk.png"));
    ok = SaveToneCurves(texts, out + QStringLiteral("/tone-curve.png")) && ok;
    ok = SaveSplitToning(texts, out + QStringLiteral("/split-toning.png")) && ok;
    ok = SaveTextures(texts, out + QStringLiteral("/textures.png"),
                      out + QStringLiteral("/texture-popup.png"),
                      out + QStringLiteral("/texture-popup-dust.png")) &&
         ok;
    ok = SaveRollUps(texts, out + QStringLiteral("/roll-up.png")) && ok;
    // Comes after the last picture, since the split toning needs the context, and before `host`
    // leaves scope.
    DestroyGeneralFilter(context);
    return ok ? 0 : 1;
}
