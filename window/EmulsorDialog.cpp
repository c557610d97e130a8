/*
 * Fills the parameter pane of the editor window and wires its controls to the window.
 * BuildParameterTabs runs the page builders one after another; each creates a page and then adds
 * controls straight to it, as rows of a preset section, or inside a group box that reports to a
 * section. Values travel down from the window's CurrentParametersChanged signal to the sections,
 * and edits travel back up through OnUIParameterChanged. The builders leave pointers to selected
 * sections, groups and sliders in members for use after construction, and list the sections in
 * creation order in the shared sections list.
 */
#include "window/EmulsorDialog.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/AlignedRow.h"
#include "controls/CheckboxControl.h"
#include "controls/ColorControl.h"
#include "controls/ColorConverterControl.h"
#include "controls/ControlText.h"
#include "controls/DynamicColorControl.h"
#include "controls/ListBoxControl.h"
#include "controls/RadioGroupControl.h"
#include "controls/RandomSeedControl.h"
#include "controls/SliderControl.h"
#include "controls/SplitToning.h"
#include "controls/TextureBrowser.h"
#include "controls/ToneCurveControl.h"
#include "controls/VLRollUpControl.h"
#include "controls/VignetteCenterControl.h"
#include "model/GeneralFilter.h"
#include "model/ParameterKeys.h"
#include "preview/Preview.h"
#include "sectionpresets/DisclosureLayout.h"
#include "sectionpresets/PresetGroupbox.h"
#include "system/Preferences.h"
#include "window/ControlLayoutWidget.h"
#include "window/PaneMetrics.h"

namespace {

// The disclosure key every section hands on to its (hidden) disclosure button.
constexpr int kDisclosureKey = ParameterKey("PRds");

}  // namespace

// Creates no controls: the member pointers stay null until BuildParameterTabs and its page
// builders assign them. A virtual call made from the base constructor would not reach this class's
// overrides either, so the pages have to be built after construction.
EmulsorDialog::EmulsorDialog(QWidget* parent, Qt::WindowFlags flags)
    : FilterWindow(parent, flags) {}

// The widgets go with the window; the list holds pointers only.
EmulsorDialog::~EmulsorDialog() = default;

// Adds a control as a row of the section. The control is connected to the window first and then
// handed to the section, which receives true as its last argument because nothing has placed the
// control yet. The same pointer comes back, so a caller can create and add a control in one
// expression.
ParameterControl* EmulsorDialog::AddControlToSection(ParameterControl* control,
                                                     PresetGroupbox* section, bool alwaysVisible,
                                                     bool applyControlWidth, bool uniqueKeys) {
    // A minimum, not a fixed width: the layout may still stretch the control beyond it.
    if (applyControlWidth) {
        control->setMinimumWidth(ControlWidth());
    }
    ConnectParameterControl(this, control, uniqueKeys);
    section->AddParameterControl(control, alwaysVisible, true);
    return control;
}

// Counterpart of AddControlToSection for controls inside a group box. It places the control in the
// group's layout itself and passes false as the section's last argument, so the section knows the
// control without taking it as a row. The group must already have a layout, because layout() is
// used without a test.
ParameterControl* EmulsorDialog::AddControlToSectionLayout(ParameterControl* control,
                                                           QGroupBox* group,
                                                           PresetGroupbox* section) {
    control->setMinimumWidth(ControlWidth());
    ConnectParameterControl(this, control, true);
    group->layout()->addWidget(control);
    section->AddParameterControl(control, true, false);
    return control;
}

// Does the whole hookup of a section: hides its disclosure button, fixes its width, connects both
// directions of value flow, records it in sections and puts it on its page. Call it once per
// section; a second call would duplicate the connections, so each edit would be reported twice,
// and would list the section twice.
void EmulsorDialog::ConnectParameterSignals(PresetGroupbox* section, QWidget* page) {
    // Both the layout and its button are tested, so a section without either simply has nothing to
    // hide.
    if (DisclosureLayout* disclosure = section->disclosureLayout();
        disclosure != nullptr && disclosure->disclosureButton != nullptr) {
        disclosure->disclosureButton->hide();
    }
    // Equal minimum and maximum pin the section to the label width, whatever its title or its
    // preset names would ask for.
    section->setMinimumWidth(LabelWidth());
    section->setMaximumWidth(LabelWidth());
    // Downward path: the window announces values by key and the section takes them up. The
    // connection after it is the upward path, for changes made in the section.
    connect(this, &FilterWindow::CurrentParametersChanged, section,
            &PresetGroupbox::SetValueWithKey);
    connect(section, &PresetGroupbox::ValueChanged, this, &FilterWindow::OnUIParameterChanged);
    // Without a filter context there is no sender for newSettingLoaded, so this one connection is
    // left out and the rest of the wiring still happens.
    if (GeneralFilter* context = Context()) {
        connect(context, &GeneralFilter::newSettingLoaded, section, &PresetGroupbox::VerifyPreset);
    }
    connect(section, &PresetGroupbox::AddUndoStep, this, &FilterWindow::AddStepToUndoStack);
    // Recorded here so that scanForImportedPartialPresets reaches the section later. The entry is
    // a plain pointer, so a section must not be deleted while it is still listed.
    sections.append(section);
    // A page of another type, or a null page, makes the cast give null: the section is then wired
    // and listed, but not placed on a page.
    if (auto* rollUp = qobject_cast<VLRollUpControl*>(page)) {
        rollUp->AddWidget(section);
    }
}

int EmulsorDialog::ParameterPaneWidth() {
    return ScreenParameterPaneWidth();
}

// Returns a section that is wired, listed and placed, but has no controls yet; the caller adds
// them. Focus, Grain, IR and Vignette pass an empty title, since their single section stands for
// the page, while the Color and Tone Curve pages title their sections to tell them apart.
PresetGroupbox* EmulsorDialog::MakeSection(int referenceKey, const QString& title,
                                           const QString& help, const QString& category,
                                           QWidget* page) {
    auto* section =
        new PresetGroupbox(referenceKey, kDisclosureKey, this, title, help, category, true);
    ConnectParameterSignals(section, page);
    return section;
}

// The cast yields null if the page is not a roll-up. BuildParameterTabs calls SetDefaultExpanded
// on the result without a test, so CreateTabPage has to deliver a VLRollUpControl here.
VLRollUpControl* EmulsorDialog::BuildGrainPage() {
    return qobject_cast<VLRollUpControl*>(
        CreateTabPage(this, tr("Grain"), QStringLiteral("Grain"), false));
}

void EmulsorDialog::PlaceNavigatorSection() {
    QWidget* section = CreateNavigator();
    // Three quarters of the margin are added to the pane width and the cast drops the fraction: a
    // pane of 300 with a margin of 10 gives 307.5, hence 307. PlaceOverallIntensity uses the same
    // sum less 3, so change the two together.
    section->setFixedWidth(static_cast<int>(ParameterPaneWidth() + PaneMargin() * 0.75));
    parameterPane->AddTopWidget(section);
    if (auto* rollUp = qobject_cast<VLRollUpControl*>(section)) {
        rollUp->SetDefaultExpanded(true);
    }
}

// Order matters in two places. The grain header has to exist before BuildGrainControls, which ends
// by updating it, and LineUpChildRows comes last because it works on the rows already under
// parameterPane. A new page therefore belongs before that final call.
void EmulsorDialog::BuildParameterTabs() {
    // Cleared before any page is built, so code that tests it in the meantime finds null and not
    // an earlier page.
    grainPage = nullptr;
    // With grain in the side pane, this step is skipped and the navigator is not placed at the top
    // of the parameter pane here.
    if (!GrainInSidePane()) {
        PlaceNavigatorSection();
    }
    BuildColorPage();
    BuildToneCurvePage();
    // Stays empty when there is no context. The preference is asked all the same, so ShowStripTab
    // has to cope with an empty filter name.
    QString filterName;
    if (GeneralFilter* context = Context()) {
        filterName = context->GetFilter()->FilterName();
    }
    if (Preferences().ShowStripTab(filterName)) {
        BuildStripsPage();
    }
    BuildFocusPage();
    VLRollUpControl* grain = BuildGrainPage();
    BuildGrainHeader(grain);
    grain->SetDefaultExpanded(false);
    BuildGrainControls(grain);
    BuildIrPage();
    BuildVignettePage();
    BuildTexturesPage();
    PlaceOverallIntensity();
    // Rows of one section or group box share one label and one value column, whatever widths
    // their texts, ranges and kinds would give them, so that their tracks line up.
    LineUpChildRows(parameterPane);
}

// Three preset sections follow the film type choice. The conversion and saturation sections are
// kept in members because the film type decides later which controls are shown; the color filter
// section is needed only while its rows are added, so a local pointer is enough.
void EmulsorDialog::BuildColorPage() {
    QWidget* page = CreateTabPage(this, tr("Color"), QStringLiteral("Color"), true);

    auto* filmType =
        new RadioGroupControl(Key::FiMO, tr("Film Type"), tr("Color or Black & White Film"), 2, 1);
    filmType->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    filmType->AddChoice(Code::m7cf, tr("Color"), QString());
    // Qt reads a single ampersand in a button text as the mark of a keyboard mnemonic; doubling it
    // makes one visible ampersand. The tooltip above is not parsed that way and keeps the single
    // one.
    filmType->AddChoice(Code::m7bw, tr("Black && White"), QString());
    // Added to the page and not to a section, so the film type is not a row of any section preset.
    AddControlToPage(this, filmType, page, true);

    PresetGroupbox* filter =
        MakeSection(Key::PRcf, tr("Color Filter"), tr("Select the preset for the color filter"),
                    QStringLiteral("ColorFilter"), page);
    // Measured on the translated labels, so the column follows the language of the interface. The
    // color row between the two sliders shares it.
    const int columnA = FontTextWidthForControls({tr("Density"), tr("Cool/Warm")});
    AddControlToSection(
        new IntSliderControl(Key::CFfd, tr("Density"),
                             tr("Higher values make the filter color the light more intensely"),
                             columnA),
        filter, true, true, true);
    AddControlToSection(
        new DynamicColorControl(Key::CFfc, tr("Color"),
                                tr("Color of a simulated filter in front of the lens"), columnA),
        filter, true, true, true);
    AddControlToSection(new IntSliderControl(Key::CFwa, tr("Cool/Warm"),
                                             tr("Positive values warm the image, negative values "
                                                "cool it (independent of color filtering above)"),
                                             columnA),
                        filter, true, true, true);
    AddControlToSection(
        new CheckboxControl(Key::CFpb, tr("Preserve Luminosity"),
                            tr("Prevents luminosity changes due to color filtering or "
                               "cooling/warming")),
        filter, true, true, true);

    colorConversionSection = MakeSection(Key::PRcc, tr("Color Sensitivity"),
                                         tr("Select the preset for color conversion"),
                                         QStringLiteral("ColorConversion"), page);
    AddControlToSection(new ColorConverterControl(Key::BWcc), colorConversionSection, true, true,
                        true);

    saturationSection =
        MakeSection(Key::PRsa, tr("Color Saturation"), tr("Select the preset for color saturation"),
                    QStringLiteral("ColorSaturation"), page);
    const int columnB = FontTextWidthForControls({tr("Shadows"), tr("Midtones"), tr("Highlights")});
    // For the six color rows below the separator. Master and Highlights are measured as well,
    // although their own rows use columnB.
    const int columnC =
        FontTextWidthForControls({tr("Master"), tr("Reds"), tr("Greens"), tr("Blues"),
                                  tr("Yellows"), tr("Cyans"), tr("Magentas"), tr("Highlights")});
    // Reads saturationSection at the time of each call, so the section has to be assigned before
    // the first use, as it is just above.
    const auto saturation = [this](int key, const QString& label, const QString& help, int column) {
        AddControlToSection(new IntSliderControl(key, label, help, column), saturationSection, true,
                            true, true);
    };
    saturation(Key::CFsb, tr("Master"), tr("Amount to increase/decrease overall saturation"),
               columnB);
    saturation(Key::CSsh, tr("Shadows"),
               tr("Amount to increase/decrease overall saturation in shadows (dark areas)"),
               columnB);
    saturation(Key::CSmi, tr("Midtones"),
               tr("Amount to increase/decrease overall saturation in midtones"), columnB);
    saturation(Key::CShi, tr("Highlights"),
               tr("Amount to increase/decrease overall saturation in highlights (bright areas)"),
               columnB);
    // Divides the overall and tonal rows from the rows for single colors. It is no
    // ParameterControl, so it goes into the disclosure layout directly, without a key or a
    // connection. Rows appear in the order they are added, which is why it is created between the
    // two groups of calls.
    auto* separator = new QFrame();
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedHeight(12);
    separator->setMinimumWidth(ControlWidth());
    saturationSection->disclosureLayout()->AddMember(separator, true);
    // The colors run around the color circle, red to magenta, in the same order as the weights on
    // the Strips page.
    saturation(Key::CSbr, tr("Reds"), tr("Amount to saturate red areas"), columnC);
    saturation(Key::CSby, tr("Yellows"), tr("Amount to saturate yellow areas"), columnC);
    saturation(Key::CSbg, tr("Greens"), tr("Amount to saturate green areas"), columnC);
    saturation(Key::CSbc, tr("Cyans"), tr("Amount to saturate cyan areas"), columnC);
    saturation(Key::CSbb, tr("Blues"), tr("Amount to saturate blue areas"), columnC);
    saturation(Key::CSbm, tr("Magentas"), tr("Amount to saturate magenta areas"), columnC);
}

void EmulsorDialog::BuildToneCurvePage() {
    QWidget* page = CreateTabPage(this, tr("Tone Curve"), QStringLiteral("Tone Curve"), false);
    PresetGroupbox* tone = MakeSection(Key::PRto, tr("Tone"), tr("Select the preset for the tone"),
                                       QStringLiteral("Tone"), page);
    // Both curves are built at once, so a change of film type only has to show one and hide the
    // other. The second argument is what tells the gray curve from the color one.
    grayToneCurve = new ToneCurveControl(this, true);
    colorToneCurve = new ToneCurveControl(this, false);
    for (ToneCurveControl* curve : {grayToneCurve, colorToneCurve}) {
        // The preview shows the unfiltered image while a point is picked on it.
        if (previewScene != nullptr) {
            // Connected only when a preview exists; without one the curves are still added and
            // usable, just without the switch to the original image.
            connect(curve, &ToneCurveControl::ChangeShowOriginal, previewScene,
                    &Preview::setShowOriginal);
        }
        // Passes false for uniqueKeys, unlike the other controls added to sections here, because
        // two controls of the same kind are registered side by side.
        AddControlToSection(curve, tone, true, true, false);
    }
    // Each shortcut is a child of the window and is destroyed with it. The receiver is read when
    // connecting, so colorToneCurve must already be assigned. With Qt's default context the keys
    // work while this window is active, wherever the focus is inside it; Ctrl+3, for example,
    // selects the red channel of the color curve. On macOS Qt maps Ctrl to the Command key.
    const auto channelKey = [this](QKeyCombination keys, void (ToneCurveControl::*slot)()) {
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, colorToneCurve,
                slot);
    };
    channelKey(Qt::CTRL | Qt::Key_2, &ToneCurveControl::setRGBChannel);
    channelKey(Qt::CTRL | Qt::Key_3, &ToneCurveControl::setRedChannel);
    channelKey(Qt::CTRL | Qt::Key_4, &ToneCurveControl::setGreenChannel);
    channelKey(Qt::CTRL | Qt::Key_5, &ToneCurveControl::setBlueChannel);

    PresetGroupbox* toning =
        MakeSection(Key::PRcz, tr("Split Toning"), tr("Select the preset for split toning"),
                    QStringLiteral("SplitToning"), page);
    splitToning = new SplitToning();
    AddControlToSection(splitToning, toning, true, true, true);
}

// Has no preset section: its controls are tied to the page alone. The roll-up pointer is used
// without a test for ContentLayout, so the cast must succeed. The page holds the color system list
// and three dyes with eight controls each, 25 controls in all.
void EmulsorDialog::BuildStripsPage() {
    auto* page = qobject_cast<VLRollUpControl*>(
        CreateTabPage(this, tr("Strips"), QStringLiteral("Strips"), false));
    auto* system = new ListBoxControl(Key::CGcs, tr("Color System:"), tr("Color System Help"));
    system->AddItem(Code::CGad, tr("Additive"));
    system->AddItem(Code::CGsu, tr("Subtractive"));
    AddControlToPage(this, system, page, true);

    // One dye: the keys of its check box, its color and its six color weights, with the two
    // translated texts. The position in weights is significant, since it selects the label from
    // weightLabels.
    struct Strip {
        int enable;
        int dye;
        int weights[6];
        QString enableText;
        QString dyeText;
    };
    // Not static, so tr runs whenever the page is built and picks up the language in force at that
    // moment.
    const Strip strips[] = {
        {Key::CFs1,
         Key::CFd1,
         {Key::CFr1, Key::CFy1, Key::CFg1, Key::CFc1, Key::CFb1, Key::CFm1},
         tr("Enable Dye 1"),
         tr("Dye Color 1:")},
        {Key::CFs2,
         Key::CFd2,
         {Key::CFr2, Key::CFy2, Key::CFg2, Key::CFc2, Key::CFb2, Key::CFm2},
         tr("Enable Dye 2"),
         tr("Dye Color 2:")},
        {Key::CFs3,
         Key::CFd3,
         {Key::CFr3, Key::CFy3, Key::CFg3, Key::CFc3, Key::CFb3, Key::CFm3},
         tr("Enable Dye 3"),
         tr("Dye Color 3:")},
    };
    // Must keep the order of Strip::weights, as the two are paired by index: for the second dye,
    // index 3 joins key CFc2 with the label Cyans. Swapping entries in one list alone would make a
    // slider drive another color than its label says.
    const QString weightLabels[6] = {tr("Reds"),  tr("Yellows"), tr("Greens"),
                                     tr("Cyans"), tr("Blues"),   tr("Magentas")};
    // Measured on the untranslated words.
    const int column =
        FontTextWidthForControls({QStringLiteral("Magentas"), QStringLiteral("Yellows")});
    for (const Strip& strip : strips) {
        // The check box and the color share one line, so they are connected to the window one by
        // one and placed in a row of their own instead of going through AddControlToPage.
        // addLayout then hands the row over to the page's layout.
        auto* row = new QHBoxLayout();
        auto* enable =
            new CheckboxControl(strip.enable, strip.enableText, tr("Dye Color Help Help"));
        auto* dye = new ColorControl(strip.dye, strip.dyeText, tr("Dye Color Help"), true);
        ConnectParameterControl(this, enable, true);
        ConnectParameterControl(this, dye, true);
        row->addWidget(enable);
        row->addWidget(dye);
        page->ContentLayout()->addLayout(row);
        for (int i = 0; i < 6; ++i) {
            AddControlToPage(
                this,
                new IntSliderControl(strip.weights[i], weightLabels[i],
                                     i == 0 ? tr("Reds Help") : tr("Colors Help"), column),
                page, true);
        }
    }
}

// The section carries just the preset chooser; the controls sit in the Sharpen and Blur boxes on
// the page but are registered with the section through AddControlToSectionLayout. A control added
// to a box in any other way would be left out of the Focus preset section.
void EmulsorDialog::BuildFocusPage() {
    QWidget* page = CreateTabPage(this, tr("Focus"), QStringLiteral("Focus"), false);
    PresetGroupbox* focus =
        MakeSection(Key::PRfo, QString(), tr("Select the preset for the focus tab"),
                    QStringLiteral("Focus"), page);
    QGroupBox* sharpen = CreateGroupBox(this, tr("Sharpen"), page);
    const int columnD = FontTextWidthForControls({tr("Amount"), tr("Radius"), tr("Threshold")});
    AddControlToSectionLayout(
        new DoubleSliderControl(Key::CFsa, tr("Amount"), tr("Amount to apply unsharp masking"), 1,
                                columnD),
        sharpen, focus);
    AddControlToSectionLayout(
        new DoubleSliderControl(Key::CFsr, tr("Radius"),
                                tr("Radius for unsharp masking (relative to image size, rather "
                                   "than in pixels)"),
                                1, columnD),
        sharpen, focus);
    AddControlToSectionLayout(
        new DoubleSliderControl(Key::CFst, tr("Threshold"), tr("Threshold for unsharp masking"), 1,
                                columnD),
        sharpen, focus);
    // Kept in a member as well as in the layout, so it can be reached after the page is built.
    sharpenBrightnessOnlyBox =
        new CheckboxControl(Key::CFsl, tr("Sharpen Brightness Only"),
                            tr("Preserve color by sharpening only the brightness channel"));
    AddControlToSectionLayout(sharpenBrightnessOnlyBox, sharpen, focus);

    QGroupBox* blur = CreateGroupBox(this, tr("Blur"), page);
    // A column of its own for this box. Radius appears in both boxes with the same label, but
    // under different keys: CFsr for sharpening, CFbr for the blur.
    const int columnE = FontTextWidthForControls({tr("Opacity"), tr("Radius"), tr("Lens Warp")});
    AddControlToSectionLayout(
        new IntSliderControl(Key::CFbo, tr("Opacity"), tr("Visibility of the blurring effect"),
                             columnE),
        blur, focus);
    AddControlToSectionLayout(
        new DoubleSliderControl(Key::CFbr, tr("Radius"),
                                tr("Distance that features are smeared (relative to image size, "
                                   "rather than in pixels)"),
                                1, columnE),
        blur, focus);
    AddControlToSectionLayout(
        new IntSliderControl(Key::CFlb, tr("Lens Warp"),
                             tr("Amount the lens blurs the edges of the image relative to the "
                                "center"),
                             columnE),
        blur, focus);
}

// Expects the header to be on the page already. The overall strength becomes a row of the section,
// while the remaining controls go into three group boxes and are registered with the same section.
// The section, the groups and three of the sliders are stored in members for later state changes.
void EmulsorDialog::BuildGrainControls(VLRollUpControl* page) {
    grainSection = MakeSection(Key::PRgr, QString(), tr("Select the preset for the grain tab"),
                               QStringLiteral("Grain"), page);
    // Passes 0 for the label column: the slider stands alone above the boxes and has no neighbor
    // to line up with.
    AddControlToSection(new DoubleSliderControl(Key::CGst, tr("Overall Grain Strength"),
                                                tr("Affects grain visibility in all areas"), 1, 0),
                        grainSection, true, true, true);

    grainAmountGroup = CreateGroupBox(this, tr("Amount"), page);
    const int columnF = FontTextWidthForControls({tr("Shadow"), tr("Midtone"), tr("Highlight")});
    AddControlToSectionLayout(
        new DoubleSliderControl(Key::CGsh, tr("Shadow"),
                                tr("Visibility of density variations in shadows"), 1, columnF),
        grainAmountGroup, grainSection);
    AddControlToSectionLayout(
        new DoubleSliderControl(Key::CGmi, tr("Midtone"),
                                tr("Visibility of density variations in midtones"), 1, columnF),
        grainAmountGroup, grainSection);
    AddControlToSectionLayout(
        new DoubleSliderControl(Key::CGhi, tr("Highlight"),
                                tr("Visibility of density variations in highlights"), 1, columnF),
        grainAmountGroup, grainSection);

    grainTypeGroup = CreateGroupBox(this, tr("Type"), page);
    const int columnG =
        FontTextWidthForControls({tr("Roughness"), tr("Color Variation"), tr("Push Processing")});
    AddControlToSectionLayout(
        new IntSliderControl(Key::CGgo, tr("Roughness"),
                             tr("Controls the sharpness of grain edges"), columnG),
        grainTypeGroup, grainSection);
    colorVariationSlider =
        new IntSliderControl(Key::CGgc, tr("Color Variation"),
                             tr("Controls how much hue and saturation change"), columnG);
    AddControlToSectionLayout(colorVariationSlider, grainTypeGroup, grainSection);
    AddControlToSectionLayout(
        new DoubleSliderControl(Key::BWpu, tr("Push Processing"),
                                tr("Increases contrast and grain.  Slightly loses detail."), 0.1,
                                columnG),
        grainTypeGroup, grainSection);

    // Two routes to a grain size share this box: the film format, which Relative Size then
    // adjusts, and Pixel Size, which does not depend on format or image size. No enabled state is
    // set here; that follows from the values as they arrive.
    grainSizeGroup = CreateGroupBox(this, tr("Size"), page);
    AddControlToSectionLayout(
        new CheckboxControl(Key::CGau, tr("Automatic"),
                            tr("When on, grain size is determined from the film format and image "
                               "size")),
        grainSizeGroup, grainSection);
    auto* format = new ListBoxControl(
        Key::CGff, tr("Film Format:"),
        tr("Size of the film being simulated (larger format results in smaller grain)"));
    // The code identifies the entry and the text is only what the user reads, so a text may be
    // reworded or translated as long as its code stays with it.
    format->AddItem(Code::fiF1, tr("135 (24x36mm)"));
    format->AddItem(Code::fiF2, tr("120 (56mm tall)"));
    format->AddItem(Code::fiF3, tr("4x5 inches"));
    AddControlToSectionLayout(format, grainSizeGroup, grainSection);
    const int columnH = FontTextWidthForControls({tr("Relative Size"), tr("Pixel Size")});
    relativeSizeSlider = new DoubleSliderControl(
        Key::CGsr, tr("Relative Size"),
        tr("Nudges the grain size that is determined from film format and image size"), 0.1,
        columnH);
    AddControlToSectionLayout(relativeSizeSlider, grainSizeGroup, grainSection);
    pixelSizeSlider = new DoubleSliderControl(
        Key::CGsa, tr("Pixel Size"),
        tr("Diameter of the density variations (in pixels), independent of film format or image "
           "size"),
        0.1, columnH);
    AddControlToSectionLayout(pixelSizeSlider, grainSizeGroup, grainSection);
    // Comes last so that the grain section, its groups and its sliders all exist when the header
    // is brought up to date.
    UpdateGrainHeader();
}

// Plain case of the pattern: one section, three rows and one shared label column. No pointer is
// kept, so later access goes by key.
void EmulsorDialog::BuildIrPage() {
    QWidget* page = CreateTabPage(this, tr("IR"), QStringLiteral("IR"), false);
    PresetGroupbox* ir =
        MakeSection(Key::PRir, QString(), tr("Select the preset for infrared conversion"),
                    QStringLiteral("IR"), page);
    const int column = FontTextWidthForControls(
        {tr("Color Contrast"), tr("Halation Opacity"), tr("Halation Spread")});
    AddControlToSection(
        new IntSliderControl(Key::IRco, tr("Color Contrast"),
                             tr("Darken blues (like skies) and brighten greens (like plants)"),
                             column),
        ir, true, true, true);
    AddControlToSection(
        new IntSliderControl(Key::IRho, tr("Halation Opacity"),
                             tr("Visibility of the glow around bright areas"), column),
        ir, true, true, true);
    AddControlToSection(
        new DoubleSliderControl(Key::IRhg, tr("Halation Spread"),
                                tr("Size of the glow around bright areas"), 1, column),
        ir, true, true, true);
}

// Six sliders of the same shape go through one local helper, followed by the center picker. The
// row order is for display only and does not affect the order in which the rules of the keys run.
void EmulsorDialog::BuildVignettePage() {
    QWidget* page = CreateTabPage(this, tr("Vignette"), QStringLiteral("Vignette"), false);
    PresetGroupbox* vignette =
        MakeSection(Key::PRvi, QString(), tr("Select the preset for vignette"),
                    QStringLiteral("Vignette"), page);
    const int column =
        FontTextWidthForControls({tr("Amount"), tr("Size"), tr("Roundness"), tr("Softness"),
                                  tr("Distortion"), tr("Lump Size")});
    // Copies the section pointer and the column width, so both must have their final values before
    // this point.
    const auto row = [this, vignette, column](int key, const QString& label, const QString& help) {
        AddControlToSection(new IntSliderControl(key, label, help, column), vignette, true, true,
                            true);
    };
    row(Key::VGva, tr("Amount"),
        tr("Intensity of vignette. If you set the value to 0, the vignette will disappear. "
           "Negative values create a white vignette, positive values create a black vignette."));
    row(Key::VGvs, tr("Size"),
        tr("The radius of the vignette. Negative values shrink the vignette, positive values "
           "enlarge it."));
    row(Key::VGrn, tr("Roundness"),
        tr("Controls the shape of the vignette. Negative values make it square, positive values "
           "make it circular."));
    row(Key::VGvf, tr("Softness"), tr("Controls how abruptly the image fades out."));
    row(Key::VGda, tr("Distortion"),
        tr("Amount to randomly displace the edge of the vignette for a more handmade look."));
    row(Key::VGds, tr("Lump Size"), tr("Size of the lumps in the distorted vignette"));
    // Needs the window itself, because the center is picked by a click in the display area and not
    // inside the control. It takes 0 for the column, as its label is not part of the measured
    // list.
    AddControlToSection(new VignetteCenterControl(Key::VGce, this, tr("Vignette Location:"),
                                                  tr("Position the vignette by clicking this "
                                                     "button and then select the center point "
                                                     "in the display area"),
                                                  0),
                        vignette, true, true, true);
    // Goes on the page and not into the section, so the seed is not one of the rows of the
    // vignette preset.
    AddControlToPage(this, new RandomSeedControl(Key::RndS), page, true);
}

// The visible title doubles the ampersand so that it is not taken for a mnemonic; the untranslated
// name next to it is written with a single one. The browser gets the window and is kept in a
// member for later use.
void EmulsorDialog::BuildTexturesPage() {
    QWidget* page =
        CreateTabPage(this, tr("Borders && Textures"), QStringLiteral("Borders & Textures"), true);
    textureBrowser = new TextureBrowser(this);
    AddControlToPage(this, textureBrowser, page, true);
}

// This slider belongs to no page or section, so it is connected to the window by hand and wrapped
// in a roll-up style frame to match the pages around it.
void EmulsorDialog::PlaceOverallIntensity() {
    auto* intensity = new IntSliderControl(Key::OvIn, tr("Overall Intensity"),
                                           tr("Amount the filter will affect the image."),
                                           FontTextWidthForControls({tr("Overall Intensity")}));
    intensity->setMaximumWidth(LabelWidth());
    intensity->setContentsMargins(10, 0, 0, 0);
    ConnectParameterControl(this, intensity, true);
    auto* layout = new QVBoxLayout();
    layout->addWidget(intensity);
    QFrame* frame = VLRollUpControl::CreateFrame(QStringLiteral("RollUpFrame"), layout);
    // With the numbers used for the navigator, 300 and 10, this gives 304.5 and, after the cast,
    // 304.
    frame->setFixedWidth(static_cast<int>(ParameterPaneWidth() + PaneMargin() * 0.75 - 3));
    parameterPane->AddTopWidget(frame);
}

// Rebuilds the preset menu of each listed section so that newly imported presets can appear.
// Before the tabs are built the list is empty and the call does nothing.
void EmulsorDialog::scanForImportedPartialPresets() {
    for (PresetGroupbox* section : sections) {
        section->BuildPresetMenu();
    }
}

// The returned function captures nothing, so it can be stored and called at any time. Each call
// makes a new window that has no parameter pages until BuildParameterTabs has run.
EditorWindowFactory EmulsorDialogFactory() {
    return [](QWidget* parent, Qt::WindowFlags flags, int /*kind*/) {
        return std::make_shared<EmulsorDialog>(parent, flags);
    };
}
