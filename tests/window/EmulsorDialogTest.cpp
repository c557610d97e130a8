// The product's window: its pane walked against the page, section and control tables, the rules
// between the controls, the grain switch and the random texture pick over several images.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "WindowTestSupport.h"
#include "app/ScreenMetrics.h"
#include "controls/AlignedRow.h"
#include "controls/CheckboxControl.h"
#include "controls/ControlText.h"
#include "controls/ListBoxControl.h"
#include "controls/SliderControl.h"
#include "controls/TextureBrowser.h"
#include "controls/ToneCurveControl.h"
#include "controls/VLRollUpControl.h"
#include "controls/VignetteCenterControl.h"
#include "model/ParameterKeys.h"
#include "model/SingleLayer.h"
#include "model/ToneCurve.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "preview/ThumbnailWidget.h"
#include "resources/EmulsorResources.h"
#include "sectionpresets/DisclosureLayout.h"
#include "sectionpresets/PresetComboBox.h"
#include "sectionpresets/PresetGroupbox.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"
#include "tools/JapaneseTranslation.h"
#include "window/ControlLayoutWidget.h"
#include "window/EmulsorDialog.h"

namespace {

// Builds the complete dialog in each test and compares what it holds, shows and stores with tables
// and worked values. Data enters as a pushed set that refreshes the controls or as a simulated
// user change, and is read back from the controls, the current set or the sets kept for the open
// files. The fixture owns one window at a time and its lookups go to that one, so a widget pointer
// kept by a test ends when the window is dropped or replaced. Style sheet, language and screen
// resolution are application-wide and must be back to normal before the next test.
class EmulsorDialogTest : public WindowTest {
protected:
    // The new dialog is constructed while an earlier one still exists; the earlier one is
    // destroyed by the assignment, so a test that needs it gone first calls DropWindow. Events are
    // processed once after Initialize, so that work posted during the build is done before the
    // caller looks at the controls.
    EmulsorDialog* MakeDialog() {
        window_ = std::make_unique<EmulsorDialog>(nullptr, Qt::Window);
        window_->Initialize();
        QCoreApplication::processEvents();
        return Dialog();
    }
    // The cast is unchecked: it holds only because MakeDialog is what fills window_ in these
    // tests.
    EmulsorDialog* Dialog() { return static_cast<EmulsorDialog*>(window_.get()); }
    // Hands the ids back through a parameter because the fatal assertions in its body need a
    // function returning void. They end only that function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void OpenThreeSelectedImagesWithTextures(QList<int>& images);
    QString FilterName() { return context_->GetFilter()->FilterName(); }

    // Gives null for a key without a control. Where several controls share a key, as the two curve
    // editors do, it gives the one registered last, so tests that need both ask for the list of
    // values instead.
    ParameterControl* Control(int key) { return Dialog()->parameterControls.value(key, nullptr); }
    // Null both when the key has no control and when its control is of another kind, since the
    // cast passes null through.
    SliderControl* Slider(int key) { return dynamic_cast<SliderControl*>(Control(key)); }

    // The page (its untranslated name) that holds the widget.
    static QString PageOf(QWidget* widget) {
        // The walk starts at the widget itself and stops at the nearest enclosing roll-up. An
        // empty result means that no page encloses it, which is what the table expects for Overall
        // Intensity, whose strip stands above the column of pages.
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            if (auto* page = qobject_cast<VLRollUpControl*>(w)) {
                return page->Name();
            }
        }
        return QString();
    }
    std::vector<VLRollUpControl*> Pages() {
        std::vector<VLRollUpControl*> pages;
        QBoxLayout* layout = Dialog()->parameterPane->sectionsLayout;
        // Keeps the layout's order, which the page table relies on. Items that are not roll-ups
        // are skipped; a spacer has no widget, and qobject_cast turns that null into null again.
        for (int i = 0; i < layout->count(); ++i) {
            if (auto* page = qobject_cast<VLRollUpControl*>(layout->itemAt(i)->widget())) {
                pages.push_back(page);
            }
        }
        return pages;
    }
    // The dark style of the program's resources on the whole application; the test puts the
    // plain one back at its end.
    static void UseDarkStyle() {
        InitEmulsorResources();
        QFile style(QStringLiteral(":styles/gray.txt"));
        // A failure here returns from this helper only, so callers need ASSERT_NO_FATAL_FAILURE
        // around it to stop as well.
        ASSERT_TRUE(style.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    }
    // Runs `check` in English and again under the Japanese translation; a fatal failure in the
    // first ends the test.
    static void InEitherLanguage(const std::function<void()>& check) {
        for (const bool japanese : {false, true}) {
            SCOPED_TRACE(japanese ? "Japanese" : "English");
            // The optional keeps the translation alive until the end of the loop turn, so the
            // whole check runs under it, while the English turn leaves it empty.
            std::optional<ScopedJapanese> translation;
            if (japanese) {
                translation.emplace();
                ASSERT_TRUE(translation->Loaded());
            }
            check();
            // A fatal assertion inside the check returns from the check alone and the loop would
            // carry on. Asking here keeps the Japanese turn from running after a broken English
            // one.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    // Shows the dialog at the pane's width, its layout done.
    static void ShowAtPaneWidth(EmulsorDialog* dialog) {
        dialog->resize(1280, 900);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // Exposure alone does not promise that posted layout requests have been handled, and the
        // callers read widths and positions right after this.
        QCoreApplication::processEvents();
    }
    // Gives the first section that counts the key among its members. Null means that the control
    // stands on its page outside the sections, as RndS does on the Vignette page.
    PresetGroupbox* SectionOf(int key) {
        for (PresetGroupbox* section : Dialog()->sections) {
            if (section->MemberKeys().contains(key)) {
                return section;
            }
        }
        return nullptr;
    }

    // Starts from the registered defaults with the given values and pushes the whole set.
    void PushSet(const std::vector<std::pair<int, QVariant>>& values) {
        ParameterSet set;
        // Filling in the defaults first keeps the cases of a table apart: a value pushed by one
        // case is gone in the next unless that case names it again.
        context_->GetFilter()->FillDefaultParameters(set);
        for (const auto& [key, value] : values) {
            set.insert(key, value);
        }
        // The set is replaced before the copy call, because that call takes its values from the
        // current set.
        Current() = set;
        Dialog()->CopyCurrentParametersToControls();
    }
};

// One slider row of the tables: key, page, section (0: page level), label, range, step, help
// text and label column (0: label above the slider).
struct SliderRow {
    int key;
    // Empty for the slider above the column of pages, to match what PageOf returns there.
    const char* page;
    // The reference key of the enclosing section, compared with what SectionOf finds.
    int section;
    const char* label;
    double minimum;
    double maximum;
    double step;
    bool isInt;
    const char* help;
    // A tag of this table alone: rows with the same letter must come out with the same label
    // width. Density and Cool/Warm share A, for instance, though their texts differ in length.
    char column;
};

// Drives the slider loop of the table test, which finds each slider by its key. Labels would not
// do for that: Amount stands on both the Focus and the Vignette page, and Radius twice on Focus.
// The order matters only within a column, where the first row gives the width that the later ones
// are compared with.
const SliderRow kSliders[] = {
    {Key::OvIn, "", 0, "Overall Intensity", 20, 100, 1, true,
     "Amount the filter will affect the image.", 'O'},
    {Key::CFfd, "Color", Key::PRcf, "Density", 0, 100, 1, true,
     "Higher values make the filter color the light more intensely", 'A'},
    {Key::CFwa, "Color", Key::PRcf, "Cool/Warm", -100, 100, 1, true,
     "Positive values warm the image, negative values cool it (independent of color filtering "
     "above)",
     'A'},
    {Key::CFsb, "Color", Key::PRsa, "Master", -100, 100, 1, true,
     "Amount to increase/decrease overall saturation", 'B'},
    {Key::CSsh, "Color", Key::PRsa, "Shadows", -100, 100, 1, true,
     "Amount to increase/decrease overall saturation in shadows (dark areas)", 'B'},
    {Key::CSmi, "Color", Key::PRsa, "Midtones", -100, 100, 1, true,
     "Amount to increase/decrease overall saturation in midtones", 'B'},
    {Key::CShi, "Color", Key::PRsa, "Highlights", -100, 100, 1, true,
     "Amount to increase/decrease overall saturation in highlights (bright areas)", 'B'},
    {Key::CSbr, "Color", Key::PRsa, "Reds", -100, 100, 1, true, "Amount to saturate red areas",
     'C'},
    {Key::CSby, "Color", Key::PRsa, "Yellows", -100, 100, 1, true,
     "Amount to saturate yellow areas", 'C'},
    {Key::CSbg, "Color", Key::PRsa, "Greens", -100, 100, 1, true, "Amount to saturate green areas",
     'C'},
    {Key::CSbc, "Color", Key::PRsa, "Cyans", -100, 100, 1, true, "Amount to saturate cyan areas",
     'C'},
    {Key::CSbb, "Color", Key::PRsa, "Blues", -100, 100, 1, true, "Amount to saturate blue areas",
     'C'},
    {Key::CSbm, "Color", Key::PRsa, "Magentas", -100, 100, 1, true,
     "Amount to saturate magenta areas", 'C'},
    {Key::CFsa, "Focus", Key::PRfo, "Amount", 0, 100, 1, false, "Amount to apply unsharp masking",
     'D'},
    {Key::CFsr, "Focus", Key::PRfo, "Radius", 1, 100, 1, false,
     "Radius for unsharp masking (relative to image size, rather than in pixels)", 'D'},
    {Key::CFst, "Focus", Key::PRfo, "Threshold", 0, 100, 1, false, "Threshold for unsharp masking",
     'D'},
    {Key::CFbo, "Focus", Key::PRfo, "Opacity", 0, 100, 1, true, "Visibility of the blurring effect",
     'E'},
    {Key::CFbr, "Focus", Key::PRfo, "Radius", 1, 100, 1, false,
     "Distance that features are smeared (relative to image size, rather than in pixels)", 'E'},
    {Key::CFlb, "Focus", Key::PRfo, "Lens Warp", 0, 100, 1, true,
     "Amount the lens blurs the edges of the image relative to the center", 'E'},
    {Key::CGst, "Grain", Key::PRgr, "Overall Grain Strength", 0, 200, 1, false,
     "Affects grain visibility in all areas", 0},
    {Key::CGsh, "Grain", Key::PRgr, "Shadow", 0, 100, 1, false,
     "Visibility of density variations in shadows", 'F'},
    {Key::CGmi, "Grain", Key::PRgr, "Midtone", 0, 100, 1, false,
     "Visibility of density variations in midtones", 'F'},
    {Key::CGhi, "Grain", Key::PRgr, "Highlight", 0, 100, 1, false,
     "Visibility of density variations in highlights", 'F'},
    {Key::CGgo, "Grain", Key::PRgr, "Roughness", 0, 100, 1, true,
     "Controls the sharpness of grain edges", 'G'},
    {Key::CGgc, "Grain", Key::PRgr, "Color Variation", 0, 100, 1, true,
     "Controls how much hue and saturation change", 'G'},
    {Key::BWpu, "Grain", Key::PRgr, "Push Processing", 0, 3, 0.1, false,
     "Increases contrast and grain.  Slightly loses detail.", 'G'},
    {Key::CGsr, "Grain", Key::PRgr, "Relative Size", 0.2, 5, 0.1, false,
     "Nudges the grain size that is determined from film format and image size", 'H'},
    {Key::CGsa, "Grain", Key::PRgr, "Pixel Size", 1, 15, 0.1, false,
     "Diameter of the density variations (in pixels), independent of film format or image size",
     'H'},
    {Key::IRco, "IR", Key::PRir, "Color Contrast", 0, 100, 1, true,
     "Darken blues (like skies) and brighten greens (like plants)", 'I'},
    {Key::IRho, "IR", Key::PRir, "Halation Opacity", 0, 100, 1, true,
     "Visibility of the glow around bright areas", 'I'},
    {Key::IRhg, "IR", Key::PRir, "Halation Spread", 1, 100, 1, false,
     "Size of the glow around bright areas", 'I'},
    {Key::VGva, "Vignette", Key::PRvi, "Amount", -100, 100, 1, true,
     "Intensity of vignette. If you set the value to 0, the vignette will disappear. Negative "
     "values create a white vignette, positive values create a black vignette.",
     'V'},
    {Key::VGvs, "Vignette", Key::PRvi, "Size", -100, 100, 1, true,
     "The radius of the vignette. Negative values shrink the vignette, positive values enlarge "
     "it.",
     'V'},
    {Key::VGrn, "Vignette", Key::PRvi, "Roundness", -100, 100, 1, true,
     "Controls the shape of the vignette. Negative values make it square, positive values make it "
     "circular.",
     'V'},
    {Key::VGvf, "Vignette", Key::PRvi, "Softness", 0, 100, 1, true,
     "Controls how abruptly the image fades out.", 'V'},
    {Key::VGda, "Vignette", Key::PRvi, "Distortion", 0, 100, 1, true,
     "Amount to randomly displace the edge of the vignette for a more handmade look.", 'V'},
    {Key::VGds, "Vignette", Key::PRvi, "Lump Size", 1, 100, 1, true,
     "Size of the lumps in the distorted vignette", 'V'},
};

// Walks the finished pane from top to bottom. Pages and sections are compared by count and
// position, so an extra, missing or moved one fails, while sliders are looked up by key. Fatal
// assertions stand where a following step would use a null pointer or an index out of range.
TEST_F(EmulsorDialogTest, ThePaneHoldsThePagesSectionsAndControlsOfTheTables) {
    EmulsorDialog* dialog = MakeDialog();
    ASSERT_EQ(dialog->LayoutType(), 2);

    // Above the column: the navigator, then the Overall Intensity strip.
    QLayout* top = dialog->parameterPane->layout();
    // Two items stand above the scroll area, so the layout's indices 0 and 1 are the navigator and
    // the strip, and index 2 has to be the scroll area with the pages.
    ASSERT_EQ(dialog->parameterPane->topCount, 2);
    auto* navigatorSection = qobject_cast<VLRollUpControl*>(top->itemAt(0)->widget());
    ASSERT_NE(navigatorSection, nullptr);
    EXPECT_EQ(navigatorSection->Name(), QStringLiteral("Navigator"));
    EXPECT_TRUE(navigatorSection->DefaultExpanded());
    EXPECT_TRUE(navigatorSection->isAncestorOf(dialog->navigator));
    QWidget* strip = top->itemAt(1)->widget();
    EXPECT_EQ(strip->objectName(), QStringLiteral("RollUpFrame"));
    EXPECT_TRUE(strip->isAncestorOf(Control(Key::OvIn)));
    // The sum is a double and the cast drops its fraction. With a pane of 290 and a margin of 10,
    // say, 290 + 7.5 - 3 = 294.5 would give a strip 294 pixels wide.
    EXPECT_EQ(strip->width(),
              static_cast<int>(dialog->ParameterPaneWidth() + dialog->PaneMargin() * 0.75 - 3));
    EXPECT_EQ(top->itemAt(2)->widget(), dialog->parameterPane->scrollArea);

    // The pages in order, with their titles and expanded flags (no Strips page by default).
    const std::vector<std::tuple<QString, QString, bool>> pages = {
        {"Color", "Color", true},
        {"Tone Curve", "Tone Curve", false},
        {"Focus", "Focus", false},
        {"Grain", "Grain", false},
        {"IR", "IR", false},
        {"Vignette", "Vignette", false},
        {"Borders & Textures", "Borders && Textures", true}};
    const std::vector<VLRollUpControl*> built = Pages();
    ASSERT_EQ(built.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto& [name, title, expanded] = pages[i];
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(built[i]->Name(), name);
        // Button text draws a doubled ampersand as a single one, where a lone ampersand would mark
        // a shortcut key. That is why name and title differ for the last page.
        EXPECT_EQ(built[i]->TitleButton()->text(), title);
        EXPECT_EQ(built[i]->DefaultExpanded(), expanded);
        // The dialog is not shown in this test, so isVisible would be false for open pages too.
        // isHidden reads the frame's own flag and works without a window on screen.
        EXPECT_EQ(built[i]->ContentFrame()->isHidden(), !expanded);
    }
    EXPECT_EQ(dialog->grainPage, built[3]);

    // The sections in creation order: key, page, frame title, chooser help, category.
    struct SectionRow {
        int key;
        const char* page;
        // An empty title stands for a section without a frame of its own, such as the ones on the
        // Focus and Grain pages.
        const char* title;
        const char* help;
        const char* category;
    };
    const SectionRow sections[] = {
        {Key::PRcf, "Color", "Color Filter", "Select the preset for the color filter",
         "ColorFilter"},
        {Key::PRcc, "Color", "Color Sensitivity", "Select the preset for color conversion",
         "ColorConversion"},
        {Key::PRsa, "Color", "Color Saturation", "Select the preset for color saturation",
         "ColorSaturation"},
        {Key::PRto, "Tone Curve", "Tone", "Select the preset for the tone", "Tone"},
        {Key::PRcz, "Tone Curve", "Split Toning", "Select the preset for split toning",
         "SplitToning"},
        {Key::PRfo, "Focus", "", "Select the preset for the focus tab", "Focus"},
        {Key::PRgr, "Grain", "", "Select the preset for the grain tab", "Grain"},
        {Key::PRir, "IR", "", "Select the preset for infrared conversion", "IR"},
        {Key::PRvi, "Vignette", "", "Select the preset for vignette", "Vignette"},
    };
    // The count has to match before the loop, which uses one index for both the table and the
    // dialog's list.
    ASSERT_EQ(dialog->sections.size(), std::size(sections));
    for (size_t i = 0; i < std::size(sections); ++i) {
        PresetGroupbox* section = dialog->sections[qsizetype(i)];
        SCOPED_TRACE(ParameterKeyText(sections[i].key).toStdString());
        EXPECT_EQ(section->referenceKey(), sections[i].key);
        EXPECT_EQ(PageOf(section), QLatin1String(sections[i].page));
        // A section without a frame has no title box. Reading that as an empty string lets the
        // table describe both kinds of section in the same column.
        EXPECT_EQ(section->titleBox() != nullptr ? section->titleBox()->title() : QString(),
                  QLatin1String(sections[i].title));
        EXPECT_EQ(section->comboBox()->toolTip(), QLatin1String(sections[i].help));
        EXPECT_EQ(section->groupFolder(), QLatin1String(sections[i].category));
        EXPECT_TRUE(section->disclosureLayout()->disclosureButton->isHidden());
        EXPECT_EQ(section->maximumWidth(), dialog->LabelWidth());
    }
    // The indices follow the table above: 1 is Color Sensitivity, 2 is Color Saturation and 6 is
    // the grain section.
    EXPECT_EQ(dialog->colorConversionSection, dialog->sections[1]);
    EXPECT_EQ(dialog->saturationSection, dialog->sections[2]);
    EXPECT_EQ(dialog->grainSection, dialog->sections[6]);

    // Every slider: its page and section, label, range, step, help text and label column.
    std::map<char, int> columns;
    for (const SliderRow& row : kSliders) {
        SCOPED_TRACE(ParameterKeyText(row.key).toStdString());
        // One registration for the key, no more and no less, makes the lookup that follows
        // unambiguous.
        ASSERT_EQ(dialog->parameterControls.count(row.key), 1);
        SliderControl* slider = Slider(row.key);
        ASSERT_NE(slider, nullptr);
        const SliderSpec& spec = slider->Spec();
        EXPECT_EQ(spec.label, QLatin1String(row.label));
        EXPECT_EQ(spec.toolTip, QLatin1String(row.help));
        EXPECT_EQ(slider->toolTip(), QLatin1String(row.help));
        EXPECT_EQ(spec.min, row.minimum);
        EXPECT_EQ(spec.max, row.maximum);
        EXPECT_DOUBLE_EQ(spec.step, row.step);
        EXPECT_EQ(spec.isInt, row.isInt);
        EXPECT_EQ(PageOf(slider), QLatin1String(row.page));
        PresetGroupbox* section = SectionOf(row.key);
        // Key 0 stands for no section, as in the table's row for Overall Intensity.
        EXPECT_EQ(section != nullptr ? section->referenceKey() : 0, row.section);
        if (row.column == 0) {
            EXPECT_EQ(spec.labelWidth, 0);
            continue;
        }
        // A column fits its widest label, and every slider of the column has the same width.
        EXPECT_GE(spec.labelWidth, FontTextWidthForControls({QLatin1String(row.label)}));
        // emplace inserts only when the letter is new and otherwise returns the entry already
        // there. The first row of a column therefore stores its width and is compared with itself,
        // and each later row must match it: Density stores the width of column A, then Cool/Warm
        // has to have the same.
        const auto [it, fresh] = columns.emplace(row.column, spec.labelWidth);
        EXPECT_EQ(spec.labelWidth, it->second) << "column " << row.column;
        (void)fresh;
    }
    // Column B is measured without "Master", column C with "Highlights".
    EXPECT_EQ(columns['B'],
              FontTextWidthForControls({QStringLiteral("Shadows"), QStringLiteral("Midtones"),
                                        QStringLiteral("Highlights")}));
    EXPECT_GE(columns['C'], FontTextWidthForControls({QStringLiteral("Highlights")}));

    // The other controls of the tables.
    ListBoxControl* format = dynamic_cast<ListBoxControl*>(Control(Key::CGff));
    ASSERT_NE(format, nullptr);
    auto* formatBox = format->findChild<QComboBox*>();
    ASSERT_EQ(formatBox->count(), 3);
    EXPECT_EQ(formatBox->itemText(0), QStringLiteral("135 (24x36mm)"));
    EXPECT_EQ(formatBox->itemText(2), QStringLiteral("4x5 inches"));
    EXPECT_EQ(formatBox->toolTip(),
              QStringLiteral("Size of the film being simulated (larger format results in smaller "
                             "grain)"));
    const QList<QRadioButton*> film = Control(Key::FiMO)->findChildren<QRadioButton*>();
    // Two buttons are required before the indices 0 and 1 are used. Their order is colour first,
    // then black and white, and other tests click film[0] and film[1] on that footing.
    ASSERT_EQ(film.size(), 2);
    EXPECT_EQ(film[0]->text(), QStringLiteral("Color"));
    EXPECT_EQ(film[1]->text(), QStringLiteral("Black && White"));
    EXPECT_EQ(PageOf(Control(Key::FiMO)), QStringLiteral("Color"));
    EXPECT_EQ(Control(Key::CFpb)->toolTip(),
              QStringLiteral("Prevents luminosity changes due to color filtering or "
                             "cooling/warming"));
    EXPECT_EQ(Control(Key::CFsl), dialog->sharpenBrightnessOnlyBox);
    EXPECT_EQ(Control(Key::CGgc), dialog->colorVariationSlider);
    EXPECT_EQ(Control(Key::CGsr), dialog->relativeSizeSlider);
    EXPECT_EQ(Control(Key::CGsa), dialog->pixelSizeSlider);
    EXPECT_EQ(SectionOf(Key::BWcc), dialog->colorConversionSection);
    EXPECT_EQ(SectionOf(Key::CFfc)->referenceKey(), Key::PRcf);
    EXPECT_EQ(SectionOf(Key::BW1s)->referenceKey(), Key::PRcz);
    EXPECT_TRUE(dialog->grainAmountGroup->isAncestorOf(Control(Key::CGsh)));
    EXPECT_TRUE(dialog->grainTypeGroup->isAncestorOf(Control(Key::BWpu)));
    EXPECT_TRUE(dialog->grainSizeGroup->isAncestorOf(Control(Key::CGau)));
    auto* centre = dynamic_cast<VignetteCenterControl*>(Control(Key::VGce));
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(SectionOf(Key::VGce)->referenceKey(), Key::PRvi);
    // RndS sits on the Vignette page but outside its preset section, so the page is found while
    // the section lookup gives null.
    EXPECT_EQ(PageOf(Control(Key::RndS)), QStringLiteral("Vignette"));
    EXPECT_EQ(SectionOf(Key::RndS), nullptr);
    EXPECT_EQ(Control(Key::TBLy), dialog->textureBrowser);
    EXPECT_EQ(PageOf(dialog->textureBrowser), QStringLiteral("Borders & Textures"));
    EXPECT_EQ(dialog->ParameterPaneMinimumWidth(), 290);
    EXPECT_FALSE(dialog->ShowFlickrButton());
}

// The test has two halves. In the default window the strip keys have no control and must still
// travel through the current set and the file's set; in a window built with the preference on, the
// same keys must each have one control on the Strips page.
TEST_F(EmulsorDialogTest, StripsPageOnlyWhenAskedForAndStripKeysTravelInTheSetEitherWay) {
    const int stripKeys[] = {Key::CGcs, Key::CFs1, Key::CFd1, Key::CFr1,
                             Key::CFm2, Key::CFd3, Key::CFm3};
    EmulsorDialog* dialog = MakeDialog();
    for (VLRollUpControl* page : Pages()) {
        EXPECT_NE(page->Name(), QStringLiteral("Strips"));
    }
    for (const int key : stripKeys) {
        EXPECT_EQ(dialog->parameterControls.count(key), 0) << ParameterKeyText(key).toStdString();
    }
    const QList<int> images = OpenImages(WriteImages(1, QStringLiteral("jpg")));
    // The sets stored for the file are read further down, so the image has to be the current one
    // before values are changed.
    ASSERT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == images[0]; }));
    // No control of this window holds these two keys, so the pane could not supply them again if a
    // push or an edit lost them.
    Current().insert(Key::CFr1, 57);
    Current().insert(Key::CFd3, QStringLiteral("12 34 56"));
    dialog->CopyCurrentParametersToControls();
    Slider(Key::CFfd)->SetValueWithKey(Key::CFfd, 10);
    // Reports an edit of an unrelated key. The strip values must come through it unchanged, both
    // in the current set and in the set stored for the open file.
    dialog->OnUIParameterChanged(Key::CFfd, 30);
    EXPECT_EQ(Current().value(Key::CFr1).toInt(), 57);
    EXPECT_EQ(adapter_.FileParameters(images[0]).value(Key::CFr1).toInt(), 57);
    EXPECT_EQ(adapter_.FileParameters(images[0]).value(Key::CFd3).toString(),
              QStringLiteral("12 34 56"));

    // The pages are made when a window is built, so the preference is changed between dropping the
    // old window and making the new one.
    DropWindow();
    Preferences().SetShowStripTab(FilterName(), true);
    dialog = MakeDialog();
    const std::vector<VLRollUpControl*> pages = Pages();
    // The seven default pages and Strips make eight, and Strips takes the third place, index 2.
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_EQ(pages[2]->Name(), QStringLiteral("Strips"));
    for (const int key : stripKeys) {
        EXPECT_EQ(dialog->parameterControls.count(key), 1) << ParameterKeyText(key).toStdString();
        EXPECT_EQ(PageOf(Control(key)), QStringLiteral("Strips"));
    }
    EXPECT_EQ(Slider(Key::CFy2)->Spec().min, -200);
    EXPECT_EQ(Slider(Key::CFy2)->Spec().toolTip, QStringLiteral("Colors Help"));
    EXPECT_EQ(Slider(Key::CFr3)->Spec().toolTip, QStringLiteral("Reds Help"));
    EXPECT_EQ(Slider(Key::CFr3)->Spec().labelWidth,
              FontTextWidthForControls({QStringLiteral("Magentas"), QStringLiteral("Yellows")}));
}

// The RGB curve text with one point (0.5, y) between the ends.
QString CurveText(float y) {
    // Building the text with a real curve and its own formatter spares the tests from spelling out
    // the format, and the result can be compared with what an editor writes. Reset comes before
    // SetPoint, as it would otherwise clear the point just set.
    ToneCurve curve;
    curve.Reset(0);
    curve.SetPoint(0, 0.5f, y);
    ToneCurveRecord record;
    curve.ExportPoints(record);
    return ToneCurve::FormatChannel(record, 0);
}

TEST_F(EmulsorDialogTest, BothCurveEditorsFollowEveryCurveKey) {
    EmulsorDialog* dialog = MakeDialog();
    for (const int key : {Key::CErg, Key::CEre, Key::CEgr, Key::CEbl}) {
        // The two editors share each of the four keys, so the test asks for the full list; a plain
        // lookup would show only one of them.
        const QList<ParameterControl*> editors = dialog->parameterControls.values(key);
        ASSERT_EQ(editors.size(), 2);
        EXPECT_TRUE(editors.contains(dialog->grayToneCurve));
        EXPECT_TRUE(editors.contains(dialog->colorToneCurve));
    }
    PushSet({{Key::CErg, CurveText(0.7f)}});
    // The curve travels as text, so the comparison allows a small tolerance. Both editors are
    // checked after a single push, although only one of them belongs to the film type in use.
    EXPECT_NEAR(dialog->grayToneCurve->Curve().EvaluateCurve(0, 0.5f), 0.7f, 1e-4);
    EXPECT_NEAR(dialog->colorToneCurve->Curve().EvaluateCurve(0, 0.5f), 0.7f, 1e-4);

    // An edit in the colour editor is not echoed back into it: its point stays selected. The
    // grayscale editor shows the edited curve once the film type brings it into view.
    PushSet({{Key::FiMO, Code::m7cf}});
    ToneCurve& colour = dialog->colorToneCurve->Curve();
    // Changing the curve object does not tell the window anything; sendNewCurve below does that.
    // The selected point serves as the marker for an echo: if the window loaded the sent text back
    // into this editor, the selection at 0.5 would be lost.
    colour.SetPoint(0, 0.5f, 0.3f);
    ASSERT_EQ(colour.SelectPoint(0, 0.5f), 0);
    dialog->colorToneCurve->sendNewCurve();
    EXPECT_EQ(Current().value(Key::CErg).toString(), CurveText(0.3f));
    EXPECT_EQ(colour.SelectedInput(0), 0.5f);
    const QList<QRadioButton*> film = Control(Key::FiMO)->findChildren<QRadioButton*>();
    film[1]->click();
    EXPECT_NEAR(dialog->grayToneCurve->Curve().EvaluateCurve(0, 0.5f), 0.3f, 1e-4);
    film[0]->click();
    EXPECT_EQ(colour.SelectedInput(0), 0.5f);  // its curve was the current one already
}

// A table of rules: the values pushed (over the defaults), then the controls expected enabled,
// disabled, shown and hidden.
struct RuleCase {
    const char* name;
    std::vector<std::pair<int, QVariant>> values;
    std::vector<int> enabled;
    std::vector<int> disabled;
    // The empty defaults for this list and the next let a case that is only about enabling stop
    // after the disabled list.
    std::vector<int> shown = {};
    std::vector<int> hidden = {};
};

// Each case pushes a full set into the same dialog and then compares the state of the named
// controls. Since one dialog serves them all, a case also shows that a rule undoes what the case
// before left behind: density 1 has to enable CFfc again after density 0 disabled it.
TEST_F(EmulsorDialogTest, ControlRulesFollowTheValues) {
    // CGff is kept out of this list because it parts from the others when automatic is off: it is
    // then disabled while these eight stay enabled.
    const std::vector<int> grainDetails = {Key::CGsh, Key::CGmi, Key::CGhi, Key::CGgo,
                                           Key::CGgc, Key::CGau, Key::CGsr, Key::CGsa};
    const std::vector<int> vignetteDetails = {Key::VGvs, Key::VGrn, Key::VGvf,
                                              Key::VGda, Key::VGds, Key::VGce};
    // This copy and the next hold the same nine keys. They are named for the state expected of
    // them: disabled at strength 0, enabled at strength 25 with automatic on.
    std::vector<int> grainOff = grainDetails;
    grainOff.push_back(Key::CGff);
    std::vector<int> grainOn = grainDetails;
    grainOn.push_back(Key::CGff);
    // The values 0 and just above it sit on either side of a rule. The sharpen value 0.5 is there
    // because it would turn into 0 if a rule cut it to a whole number, and the three controls
    // would then stay disabled. The two automatic cases keep the strength at 25, so that only the
    // flag decides which of CGsr and CGsa is shown.
    const RuleCase cases[] = {
        {"density 0", {{Key::CFfd, 0}}, {}, {Key::CFfc}},
        {"density 1", {{Key::CFfd, 1}}, {Key::CFfc}, {}},
        {"blur opacity 0", {{Key::CFbo, 0}}, {}, {Key::CFbr, Key::CFlb}},
        {"blur opacity 40", {{Key::CFbo, 40}}, {Key::CFbr, Key::CFlb}, {}},
        {"sharpen 0", {{Key::CFsa, 0.0}}, {}, {Key::CFsr, Key::CFst, Key::CFsl}},
        {"sharpen 0.5", {{Key::CFsa, 0.5}}, {Key::CFsr, Key::CFst, Key::CFsl}, {}},
        {"halation 0", {{Key::IRho, 0}}, {}, {Key::IRhg}},
        {"halation 5", {{Key::IRho, 5}}, {Key::IRhg}, {}},
        {"grain strength 0, automatic",
         {{Key::CGst, 0.0}, {Key::CGau, true}},
         {Key::BWpu},
         grainOff},
        {"automatic on",
         {{Key::CGst, 25.0}, {Key::CGau, true}},
         grainOn,
         {},
         {Key::CGsr},
         {Key::CGsa}},
        {"automatic off",
         {{Key::CGst, 25.0}, {Key::CGau, false}},
         grainDetails,
         {Key::CGff},
         {Key::CGsa},
         {Key::CGsr}},
        {"vignette amount 0", {{Key::VGva, 0}, {Key::VGda, 30}}, {}, vignetteDetails},
        // VGva is pushed after VGda: Lump Size follows the amount, not the distortion.
        {"vignette amount 30, distortion 0",
         {{Key::VGva, 30}, {Key::VGda, 0}},
         vignetteDetails,
         {}},
    };
    EmulsorDialog* dialog = MakeDialog();
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        PushSet(c.values);
        for (const int key : c.enabled) {
            // isEnabled also gives false when an enclosing widget is disabled, so this covers the
            // groups around a control. The hidden checks further down read the control's own flag,
            // which works although the dialog is not shown.
            EXPECT_TRUE(Control(key)->isEnabled()) << ParameterKeyText(key).toStdString();
        }
        for (const int key : c.disabled) {
            EXPECT_FALSE(Control(key)->isEnabled()) << ParameterKeyText(key).toStdString();
        }
        for (const int key : c.shown) {
            EXPECT_FALSE(Control(key)->isHidden()) << ParameterKeyText(key).toStdString();
        }
        for (const int key : c.hidden) {
            EXPECT_TRUE(Control(key)->isHidden()) << ParameterKeyText(key).toStdString();
        }
    }
    // A later Distortion edit applies the Distortion rule.
    dialog->OnUIParameterChanged(Key::VGda, 0);
    // The last case left the amount at 30 and the distortion at 0 with the vignette details
    // enabled. The edit reports the same 0 again, so the difference comes from which rule ran last
    // and not from a new value: Lump Size goes off while Size stays on.
    EXPECT_FALSE(Control(Key::VGds)->isEnabled());
    EXPECT_TRUE(Control(Key::VGvs)->isEnabled());
}

TEST_F(EmulsorDialogTest, FilmTypeSwapsEveryColourAndBlackAndWhiteElementAndBack) {
    EmulsorDialog* dialog = MakeDialog();
    // The flag is compared directly with the hidden state. Conversion section and gray curve show
    // in black and white only; saturation section, colour curve, the brightness-only box and the
    // colour variation slider show in colour only.
    const auto expectMode = [dialog](bool blackAndWhite) {
        EXPECT_EQ(dialog->colorConversionSection->isHidden(), !blackAndWhite);
        EXPECT_EQ(dialog->grayToneCurve->isHidden(), !blackAndWhite);
        EXPECT_EQ(dialog->saturationSection->isHidden(), blackAndWhite);
        EXPECT_EQ(dialog->colorToneCurve->isHidden(), blackAndWhite);
        EXPECT_EQ(dialog->sharpenBrightnessOnlyBox->isHidden(), blackAndWhite);
        EXPECT_EQ(dialog->colorVariationSlider->isHidden(), blackAndWhite);
    };
    // Density 0 disables CFfc before the film type changes, so the check after the click can tell
    // whether the swap touches a state that another rule has set.
    PushSet({{Key::FiMO, Code::m7cf}, {Key::CFfd, 0}});
    expectMode(false);
    // The user's click on "Black & White", then back on "Color".
    const QList<QRadioButton*> film = Control(Key::FiMO)->findChildren<QRadioButton*>();
    film[1]->click();
    EXPECT_EQ(Current().value(Key::FiMO).toInt(), Code::m7bw);
    expectMode(true);
    EXPECT_FALSE(Control(Key::CFfc)->isEnabled());  // left as the density set it
    film[0]->click();
    EXPECT_EQ(Current().value(Key::FiMO).toInt(), Code::m7cf);
    expectMode(false);
    // The swap has to follow a pushed set as well as a click, as when stored values are loaded
    // into the controls.
    PushSet({{Key::FiMO, Code::m7bw}});
    expectMode(true);
}

TEST_F(EmulsorDialogTest, GrainSwitchGreysThePageDisablesItsGroupsAndIsRemembered) {
    EmulsorDialog* dialog = MakeDialog();
    // The switch is found by its object name inside the grain page.
    auto* grainSwitch =
        dialog->grainPage->findChild<QToolButton*>(QStringLiteral("RollUpOnOffButton"));
    ASSERT_NE(grainSwitch, nullptr);
    EXPECT_TRUE(grainSwitch->isChecked());
    EXPECT_FALSE(grainSwitch->toolTip().isEmpty());
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
        for (const QIcon::State state : {QIcon::On, QIcon::Off}) {
            EXPECT_FALSE(grainSwitch->icon().pixmap(QSize(30, 16), mode, state).isNull());
        }
    }
    const QString normalTitle = dialog->grainPage->TitleButton()->styleSheet();
    // The counter may already hold earlier toggles, so its value is noted here and the test asks
    // only that it grows by one.
    const int toggles = UsageCounters().value(QStringLiteral("EnableGrainToggled"));

    // The switch is checked while grain is on, and the preference stores the opposite. This click
    // goes from checked to unchecked, so DisableGrain becomes true.
    grainSwitch->click();
    EXPECT_TRUE(Preferences().DisableGrain(FilterName()));
    EXPECT_TRUE(dialog->grainPage->TitleButton()->styleSheet().contains(QStringLiteral("gray")));
    // The four parts have different static types. The casts give the braced list one element type,
    // without which the loop would not compile.
    for (QWidget* part : {static_cast<QWidget*>(dialog->grainSection),
                          static_cast<QWidget*>(dialog->grainAmountGroup),
                          static_cast<QWidget*>(dialog->grainTypeGroup),
                          static_cast<QWidget*>(dialog->grainSizeGroup)}) {
        EXPECT_FALSE(part->isEnabled());
    }
    EXPECT_EQ(UsageCounters().value(QStringLiteral("EnableGrainToggled")), toggles + 1);

    // A new window starts switched off.
    DropWindow();
    // Nothing is clicked in the new window before the checks, so an unchecked switch can come only
    // from the stored preference. The button is looked up afresh, as the old one went with its
    // window.
    dialog = MakeDialog();
    grainSwitch = dialog->grainPage->findChild<QToolButton*>(QStringLiteral("RollUpOnOffButton"));
    EXPECT_FALSE(grainSwitch->isChecked());
    EXPECT_FALSE(dialog->grainSizeGroup->isEnabled());
    EXPECT_FALSE(dialog->grainSection->isEnabled());
    EXPECT_TRUE(dialog->grainPage->TitleButton()->styleSheet().contains(QStringLiteral("gray")));

    // Switched on again, the detail controls follow the strength at once.
    PushSet({{Key::CGst, 40.0}, {Key::CGau, true}});
    // A strength of 40 would enable the details by its own rule, but the page is still switched
    // off and that takes precedence. After the click below the same values must count at once,
    // without another push.
    EXPECT_FALSE(Control(Key::CGsh)->isEnabled());
    grainSwitch->click();
    EXPECT_FALSE(Preferences().DisableGrain(FilterName()));
    EXPECT_TRUE(dialog->grainAmountGroup->isEnabled());
    EXPECT_TRUE(Control(Key::CGsh)->isEnabled());
    EXPECT_TRUE(Control(Key::CGff)->isEnabled());
    EXPECT_FALSE(dialog->grainPage->TitleButton()->styleSheet().contains(QStringLiteral("gray")));
    (void)normalTitle;
}

// True when the opaque pixels of the icon appear unscaled somewhere in the picture.
bool ShowsIconUnscaled(const QImage& picture, const QImage& icon) {
    // Tries each offset at which the icon lies wholly inside the picture. For a picture of 40 x 20
    // and an icon of 30 x 16 that is 11 x 5 = 55 offsets. A picture smaller than the icon in
    // either direction leaves no offset, and the answer is false. Comparing pixel by pixel without
    // resampling is what makes a scaled icon fail.
    for (int y0 = 0; y0 + icon.height() <= picture.height(); ++y0) {
        for (int x0 = 0; x0 + icon.width() <= picture.width(); ++x0) {
            bool same = true;
            for (int y = 0; y < icon.height() && same; ++y) {
                for (int x = 0; x < icon.width() && same; ++x) {
                    const QRgb want = icon.pixel(x, y);
                    const QRgb got = picture.pixel(x0 + x, y0 + y);
                    // An icon pixel that is not fully opaque matches whatever is there, because
                    // the button's background shows through it. Opaque ones may differ by 2 in
                    // each channel: a red of 100 matches 102 but not 103. The first mismatch ends
                    // both inner loops.
                    same = qAlpha(want) < 255 || (std::abs(qRed(want) - qRed(got)) <= 2 &&
                                                  std::abs(qGreen(want) - qGreen(got)) <= 2 &&
                                                  std::abs(qBlue(want) - qBlue(got)) <= 2);
                }
            }
            if (same) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(EmulsorDialogTest, GrainSwitchDrawsItsIconsAtTheirOwnSizeUnderTheDarkStyle) {
    // The style is set before the dialog is made, so the window is built and laid out under it
    // from the start.
    ASSERT_NO_FATAL_FAILURE(UseDarkStyle());
    EmulsorDialog* dialog = MakeDialog();
    dialog->resize(1280, 900);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* grainSwitch =
        dialog->grainPage->findChild<QToolButton*>(QStringLiteral("RollUpOnOffButton"));
    ASSERT_NE(grainSwitch, nullptr);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        grainSwitch->setChecked(on);
        QCoreApplication::processEvents();
        // The icon keeps its alpha channel, which the comparison needs to tell opaque pixels from
        // the rest. The grab of the button below is converted without alpha, since only its
        // colours are read.
        const QImage icon = QImage(on ? QStringLiteral(":/icons/switched-on.png")
                                      : QStringLiteral(":/icons/switched-off.png"))
                                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(icon.isNull());
        const QImage drawn = grainSwitch->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(ShowsIconUnscaled(drawn, icon)) << drawn.width() << " x " << drawn.height();
    }
    qApp->setStyleSheet(QString());
}

// In Japanese, under the dark style and at the pane's width, the film format's label and list
// both show their whole texts on their one row.
TEST_F(EmulsorDialogTest, TheFilmFormatRowShowsItsWholeTextsInJapanese) {
    // The translation has to be installed before the window is built, because the controls fetch
    // their texts while they are made.
    ScopedJapanese japanese;
    ASSERT_TRUE(japanese.Loaded());
    ASSERT_NO_FATAL_FAILURE(UseDarkStyle());
    EmulsorDialog* dialog = MakeDialog();
    // The Grain page starts closed by default, and the widgets of a hidden frame are not laid out,
    // so their widths would say nothing. The call toggles the page, hence the check of its present
    // state.
    if (dialog->grainPage->ContentFrame()->isHidden()) {
        dialog->grainPage->ShowHideChildren();
    }
    ASSERT_NO_FATAL_FAILURE(ShowAtPaneWidth(dialog));
    QWidget* format = Control(Key::CGff);
    auto* label = format->findChild<QLabel*>();
    auto* list = format->findChild<QComboBox*>();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(list, nullptr);
    // A label's size hint is the width its text asks for; a narrower label would cut the text.
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    EXPECT_GE(list->width(), list->sizeHint().width());
    qApp->setStyleSheet(QString());
}

// Under the dark style and at the pane's width, in either language, the IR page's slider labels
// and the tone curve's channel label show their whole texts, and what follows each label starts
// right of it.
TEST_F(EmulsorDialogTest, LabelsOfTheIrAndToneCurvePagesTakeTheWidthOfTheirTexts) {
    ASSERT_NO_FATAL_FAILURE(UseDarkStyle());
    InEitherLanguage([&] {
        EmulsorDialog* dialog = MakeDialog();
        for (VLRollUpControl* page : Pages()) {
            if ((page->Name() == QStringLiteral("IR") ||
                 page->Name() == QStringLiteral("Tone Curve")) &&
                page->ContentFrame()->isHidden()) {
                // Only pages that are closed get here, as the call would close an open one.
                page->ShowHideChildren();
            }
        }
        ASSERT_NO_FATAL_FAILURE(ShowAtPaneWidth(dialog));
        // The label, and the widget to its right in the same row.
        std::vector<std::pair<QLabel*, QWidget*>> rows;
        for (const int key : {Key::IRco, Key::IRho, Key::IRhg}) {
            QWidget* control = Control(key);
            ASSERT_NE(control, nullptr);
            // Missing children are stored as null and reported by the assertions in the loop
            // below, where the row is examined.
            rows.emplace_back(control->findChild<QLabel*>(), control->findChild<QSlider*>());
        }
        // The curve editor of the film type on show (grey or colour) has the channel row.
        for (ToneCurveControl* curve : dialog->findChildren<ToneCurveControl*>()) {
            // The label is recognised by its text, translated in the control's own context so that
            // the comparison works in both languages. isVisible also depends on the enclosing
            // widgets, which leaves out the editor of the other film type.
            QWidget* channelBox = curve->ChannelBox();
            for (QLabel* label : curve->findChildren<QLabel*>()) {
                if (curve->isVisible() &&
                    label->text() == QCoreApplication::translate("ToneCurveControl", "Channel:")) {
                    rows.emplace_back(label, channelBox);
                }
            }
        }
        // Three sliders of the IR page and one channel row. A count of 3 would mean that no
        // channel label was found, 5 that both curve editors were on show.
        ASSERT_EQ(rows.size(), 4u);
        for (const auto& [label, next] : rows) {
            ASSERT_NE(label, nullptr);
            ASSERT_NE(next, nullptr);
            const std::string text = label->text().toStdString();
            // Measured with the label's own font, which the style sheet may have changed.
            const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
            const QMargins margins = label->contentsMargins();
            EXPECT_GE(label->contentsRect().width(), textWidth) << text;
            EXPECT_GE(label->width(), label->sizeHint().width()) << text;
            // The text's right end, as the label aligns it, and the next widget's left edge.
            const int textEnd = label->alignment() & Qt::AlignRight
                                    ? label->width() - margins.right()
                                    : margins.left() + textWidth;
            // Both edges are mapped to the dialog, since label and neighbour may have different
            // parents. A left-aligned text of 50 pixels after a margin of 2 ends at 52 within its
            // label; a right-aligned one in a label 80 wide with the same margin ends at 78. The
            // neighbour must begin beyond that point.
            const int textRight = label->mapTo(dialog, QPoint(textEnd, 0)).x();
            const int nextLeft = next->mapTo(dialog, QPoint(0, 0)).x();
            EXPECT_GT(nextLeft, textRight)
                << text << ": text ends at " << textRight << ", next begins at " << nextLeft;
        }
        // The window goes while this turn's translation is still installed, and the next turn
        // builds its own in the other language.
        DropWindow();
    });
    qApp->setStyleSheet(QString());
}

// Under the dark style and at the pane's width, in either language, the rows of every section
// and group box of every page (sliders and hue sliders with their label in a column) have their
// tracks start and end at the same x.
TEST_F(EmulsorDialogTest, TracksOfTheRowsOfAGroupLineUp) {
    ASSERT_NO_FATAL_FAILURE(UseDarkStyle());
    InEitherLanguage([&] {
        EmulsorDialog* dialog = MakeDialog();
        for (VLRollUpControl* page : Pages()) {
            // Closed pages are opened first, because rows that are not visible are left out of the
            // comparison below.
            if (page->ContentFrame()->isHidden()) {
                page->ShowHideChildren();
            }
        }
        ASSERT_NO_FATAL_FAILURE(ShowAtPaneWidth(dialog));
        struct Track {
            std::string label;
            // Both ends are horizontal positions in the dialog's coordinates, so rows of different
            // parents use the same scale.
            int left, right;
        };
        // Rows of one section or group box share a parent widget, so the parent serves as the key.
        // Each group is compared within itself, so the order of the pointers in the map has no
        // effect.
        std::map<QWidget*, std::vector<Track>> groups;
        for (QWidget* widget : dialog->parameterPane->findChildren<QWidget*>()) {
            // The cast picks out the controls that take part in a label column, ordinary sliders
            // and hue sliders alike, from the many widgets of the pane.
            auto* row = dynamic_cast<AlignedRow*>(widget);
            if (row == nullptr || row->LabelColumnWidth() == 0 || !widget->isVisible()) {
                continue;  // label above, or shown for another choice or film type only
            }
            auto* track = widget->findChild<QSlider*>();
            ASSERT_NE(track, nullptr);
            auto* label = widget->findChild<QLabel*>();
            // The page name goes into the text because a label such as Amount occurs on more than
            // one page. The right end is the position just past the track: a track that starts at
            // 100 and is 120 wide ends at 220.
            groups[widget->parentWidget()].push_back(
                {PageOf(widget).toStdString() + ": " + label->text().toStdString(),
                 track->mapTo(dialog, QPoint(0, 0)).x(),
                 track->mapTo(dialog, QPoint(track->width(), 0)).x()});
        }
        int compared = 0;
        for (const auto& [group, tracks] : groups) {
            for (const Track& track : tracks) {
                // The group's first row is the reference, so a misplaced first row shows up as
                // failures of the rows after it. A group with a single row compares with itself.
                EXPECT_EQ(track.left, tracks.front().left)
                    << track.label << " against " << tracks.front().label << ": left";
                EXPECT_EQ(track.right, tracks.front().right)
                    << track.label << " against " << tracks.front().label << ": right";
                ++compared;
            }
        }
        // Keeps the test from passing with little or nothing compared, should the rows not be
        // found or not be visible. First rows count too.
        EXPECT_GE(compared, 40);
        DropWindow();
    });
    qApp->setStyleSheet(QString());
}

// A texture of the factory folder as the texture chooser lists it: image, thumbnail and the
// setting file naming kind, category, name and layer text.
void WriteBorderTexture(const QString& folder, const QString& base) {
    QDir().mkpath(folder);
    // The three files share the base name: frame_a gives frame_a_rgb.jpg, frame_a_thumb.png and
    // frame_a.f1s. The layer below refers to the image by this file name without its folder.
    const QString image = base + QStringLiteral("_rgb.jpg");
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(folder + QLatin1Char('/') + image));
    ASSERT_TRUE(picture.save(folder + QLatin1Char('/') + base + QStringLiteral("_thumb.png")));
    SingleLayer layer;
    // Puts the fields into a known state before two of them are set; done afterwards it would wipe
    // out the file name.
    layer.Reset();
    layer.fileName = image;
    layer.enabled = true;
    // The placeholders take the name, the key and text of the layer, and the key of the kind.
    // Passing the four strings in one arg call replaces them in a single pass, so a percent sign
    // inside an inserted text is not taken for another placeholder.
    const QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<setting set=\"Emulsor 5\" filter=\"Emulsor\" vlxml_version=\"1\">\n"
            "  <languages><lang locale=\"en_us\" name=\"%1\" category=\"Frames\" "
            "desc=\"\"/></languages>\n"
            "  <parameters>\n"
            "    <param keyid=\"%2\">%3</param>\n"
            "    <param keyid=\"%4\">Border</param>\n"
            "  </parameters>\n</setting>\n")
            .arg(base, QString::number(Key::TBLy), layer.ToString(), QString::number(Key::TxMO));
    QFile setting(folder + QLatin1Char('/') + base + QStringLiteral(".f1s"));
    ASSERT_TRUE(setting.open(QIODevice::WriteOnly));
    // The file is closed, and its buffer written out, when the object goes out of scope at the end
    // of the function, before a dialog is built that lists the folder.
    setting.write(xml.toUtf8());
}

// Three border textures of one category, a dialog with three open images, all selected.
void EmulsorDialogTest::OpenThreeSelectedImagesWithTextures(QList<int>& images) {
    // The textures are on disk before the dialog is made, so they are there when it looks for
    // them.
    const QString textures = context_->FactorySettingsFolder() + QStringLiteral("/Textures");
    for (const char* base : {"frame_a", "frame_b", "frame_c"}) {
        WriteBorderTexture(textures, QLatin1String(base));
    }
    EmulsorDialog* dialog = MakeDialog();
    images = OpenImages(WriteImages(3, QStringLiteral("jpg")));
    ASSERT_EQ(images.size(), 3);
    // The tests that use this helper treat the first image as the one on show and the other two as
    // merely selected.
    ASSERT_TRUE(WaitFor([&] { return adapter_.CurrentFileIndex() == images[0]; }));
    ASSERT_TRUE(WaitFor([dialog] {
        // Selection is asked for again at each poll, so that images which enter the strip late are
        // included too. The wait ends once three ids are reported.
        dialog->batchStrip->SelectAll(true);
        std::vector<int> selected;
        dialog->batchStrip->SelectedIds(selected);
        return selected.size() == 3u;
    }));
}

// A random pick over three selected images: the one on show keeps the browser's choice, the
// others get the same texture with flips drawn for each of them.
TEST_F(EmulsorDialogTest, ARandomTextureGoesToEverySelectedImageWithItsOwnFlips) {
    QList<int> images;
    ASSERT_NO_FATAL_FAILURE(OpenThreeSelectedImagesWithTextures(images));
    EmulsorDialog* dialog = Dialog();

    // A random pick draws among the textures of the current one's category.
    SingleLayer start;
    // The starting texture belongs to the category Frames, as the other two do, so a draw may give
    // any of the three.
    start.Reset();
    start.fileName = QStringLiteral("frame_a_rgb.jpg");
    start.enabled = true;
    Current().insert(Key::TBLy, start.ToString());
    dialog->CopyCurrentParametersToControls();

    // Reset runs before the text is read, so a field that the text does not set has a defined
    // value and the flips can be compared.
    const auto parsed = [](const QString& text) {
        SingleLayer layer;
        layer.Reset();
        layer.FromString(text);
        return layer;
    };
    bool otherFlips = false;
    // Flips are drawn at random and may agree by chance. Twelve clicks with two other images give
    // 24 comparisons, and a single difference among them is enough.
    for (int click = 0; click < 12; ++click) {
        dialog->textureBrowser->borderRandomClicked();
        const QString chosen = Current().value(Key::TBLy).toString();
        ASSERT_FALSE(chosen.isEmpty());
        EXPECT_EQ(adapter_.FileParameters(images[0]).value(Key::TBLy).toString(), chosen);
        const SingleLayer mine = parsed(chosen);
        EXPECT_TRUE(mine.fileName.startsWith(QStringLiteral("frame_"))) << chosen.toStdString();
        for (const int other : {images[1], images[2]}) {
            const ParameterSet set = adapter_.FileParameters(other);
            // The texture must be the same as that of the image on show, so only the file names
            // are compared here; the flips are gathered separately.
            const SingleLayer theirs = parsed(set.value(Key::TBLy).toString());
            EXPECT_EQ(theirs.fileName, mine.fileName) << click;
            EXPECT_TRUE(set.value(Key::FUsC).toBool());
            otherFlips = otherFlips || theirs.flipVertical != mine.flipVertical ||
                         theirs.flipHorizontal != mine.flipHorizontal;
        }
    }
    EXPECT_TRUE(otherFlips);  // each image draws its own

    // An ordinary edit gives every selected image the same set.
    dialog->OnUIParameterChanged(Key::OvIn, 60);
    // After the last click the other two images may still hold flips of their own. The ordinary
    // edit must replace them with the current layer, so the complete value is compared this time.
    for (const int id : images) {
        EXPECT_EQ(adapter_.FileParameters(id).value(Key::TBLy), Current().value(Key::TBLy));
        EXPECT_EQ(adapter_.FileParameters(id).value(Key::OvIn).toInt(), 60);
    }
}

// A random texture is drawn only while a random button's click is handled: a paste gives every
// selected image the pasted layer, the current one included.
TEST_F(EmulsorDialogTest, APasteGivesEverySelectedImageThePastedTexture) {
    QList<int> images;
    ASSERT_NO_FATAL_FAILURE(OpenThreeSelectedImagesWithTextures(images));

    // The layer is built by hand and its flips are left as Reset sets them, which gives an exact
    // text to compare with.
    SingleLayer layer;
    layer.Reset();
    layer.fileName = QStringLiteral("frame_b_rgb.jpg");
    layer.enabled = true;
    // Starts from a copy of the current set, so the paste carries a complete set in which only the
    // texture and the intensity are chosen here.
    ParameterSet copied = Current();
    copied.insert(Key::TBLy, layer.ToString());
    copied.insert(Key::OvIn, 70);
    Dialog()->PasteParameters(copied);
    for (const int id : images) {
        const ParameterSet set = adapter_.FileParameters(id);
        // The whole layer text is compared, flips included, so a new draw for one of the images
        // would be noticed.
        EXPECT_EQ(set.value(Key::TBLy).toString(), layer.ToString()) << id;
        EXPECT_EQ(set.value(Key::OvIn).toInt(), 70) << id;
        EXPECT_TRUE(set.value(Key::FUsC).toBool()) << id;
    }
    EXPECT_EQ(Current().value(Key::TBLy).toString(), layer.ToString());
}

TEST_F(EmulsorDialogTest, ThePaneWidthFollowsTheScreensResolution) {
    struct Case {
        // The width does not simply grow with the resolution: 120 gives 310 and 121 gives 255. The
        // two neighbouring values hold the step between them in place.
        int dpi, pane;
    } cases[] = {{96, 290}, {120, 310}, {121, 255}, {144, 370}};
    for (const Case& c : cases) {
        // The resolution is set before the dialog is built, and each case gets a new dialog.
        SetScreenDpiForTesting(c.dpi);
        EmulsorDialog* dialog = MakeDialog();
        EXPECT_EQ(dialog->ParameterPaneWidth(), c.pane) << c.dpi;
        // The cast drops the fraction: a pane of 255 gives 178.5 and thus a control width of 178.
        EXPECT_EQ(dialog->ControlWidth(), static_cast<int>(c.pane * 0.7)) << c.dpi;
        EXPECT_EQ(dialog->LabelWidth(), c.pane - dialog->PaneMargin()) << c.dpi;
    }
    // The value set for testing outlasts the dialogs, so it goes back to 0 for the tests that
    // follow.
    SetScreenDpiForTesting(0);
}

TEST_F(EmulsorDialogTest, RescanRebuildsEverySectionMenuAndNamesFollowTheFilmType) {
    EmulsorDialog* dialog = MakeDialog();
    const QString folder = context_->UserSettingsFolder() + QStringLiteral("/Vignette");
    // The last section is the vignette one, which is why the preset goes into the Vignette folder.
    // The count is taken before the file exists.
    const int before = dialog->sections.last()->presetMenu()->actions().size();
    QDir().mkpath(folder);
    QFile preset(folder + QStringLiteral("/Soft Edge.f1s"));
    ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
    preset.write(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<setting set=\"Emulsor 5\" filter=\"Vignette\" vlxml_version=\"1\">\n"
        "  <languages><lang locale=\"en_us\" name=\"Soft Edge\" category=\"Mine\" "
        "desc=\"\"/></languages>\n"
        "  <parameters><param keyid=\"" +
        QByteArray::number(Key::VGva) + "\">20</param></parameters>\n</setting>\n");
    // Closing writes out the buffer. Without it the scan could meet an empty or incomplete file,
    // since the object stays in scope until the test ends.
    preset.close();
    dialog->scanForImportedPartialPresets();
    // Only growth is asked for, because a preset in a new category can bring more than one entry
    // into the menu.
    EXPECT_GT(dialog->sections.last()->presetMenu()->actions().size(), before);

    // Writing to the set without a push is enough here, as the name is worked out from the current
    // set and not from the film type's buttons.
    Current().insert(Key::FiMO, Code::m7bw);
    EXPECT_EQ(EmulsorDialog::CurrentSettingBaseName(), QStringLiteral("Neutral (B&W)"));
    Current().insert(Key::FiMO, Code::m7cf);
    EXPECT_EQ(EmulsorDialog::CurrentSettingBaseName(), QStringLiteral("Neutral"));
    EXPECT_EQ(EmulsorDialog::NeutralSettingName(), QStringLiteral("Neutral"));
}

}  // namespace
