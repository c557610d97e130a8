/*
 * Builds the textures page and keeps a SingleLayer record per overlay layer as the state behind
 * its widgets. A button, group box or slider changes one field of a record, and the whole record
 * then goes out as text through ValueChanged. Pushed values, chosen textures and restores instead
 * bring a whole layer text, which ApplyLayerValue reads into the record before bringing the
 * widgets in line. Small lookups turn a layer key into its record, saved text, chooser or group,
 * so one routine serves the three layers. During a random pick, state kept in members lets the
 * receiver of ValueChanged call back into CurrentTextureSettings.
 */
#include "controls/TextureBrowser.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "controls/ControlText.h"
#include "controls/SliderControl.h"
#include "controls/TextureSwitchControl.h"
#include "controls/VignetteCenterControl.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "resources/EmulsorResources.h"
#include "system/UsageValues.h"

namespace {

// The two pixmaps are registered for the normal and the disabled mode, so the button changes its
// picture by itself when EnableLayerWidgets disables it. The button has no parent yet; it gets one
// when its column's layout is put into a group's grid.
QPushButton* IconButton(const QString& active, const QString& disabled, const QString& toolTip) {
    auto* button = new QPushButton;
    QIcon icon;
    icon.addPixmap(ResourcePixmap(active), QIcon::Normal);
    icon.addPixmap(ResourcePixmap(disabled), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setObjectName(QStringLiteral("textureFlipBtn"));
    return button;
}

void Count(const char* name) {
    UsageCounters()[QString::fromLatin1(name)] += 1;
}

// r is 0, 1 or 2: unflipped, flipped vertically or flipped horizontally, never both.
void DrawFlips(RandomGenerator& random, SingleLayer& layer) {
    // The upper bound 3 is exclusive. Both flags are overwritten, so flips that came with the
    // texture's own text do not survive the draw: r = 1 leaves vertical true and horizontal false,
    // r = 2 the reverse.
    const int r = RandomInRange(random.state, 0, 3);
    layer.flipVertical = (r & 1) != 0;
    layer.flipHorizontal = (r & 2) != 0;
}

}  // namespace

// The order matters: the records are filled first, since the sliders take their start and reset
// values from them, and the signals are connected last, so that setting up the widgets does not
// run the slots.
TextureBrowser::TextureBrowser(QWidget* window, const QString& texturesFolder) : window(window) {
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    // The three records start from the registry's default texts for their keys, not from the bare
    // state that Reset leaves.
    for (const auto& [layer, key] :
         {std::pair{&borderLayer, Key::TBLy}, std::pair{&dustLayer, Key::TDLy},
          std::pair{&lightLayer, Key::TLLy}}) {
        layer->Reset();
        layer->FromString(registry.DefaultOf(key).toString());
    }

    // One width serves the three labels, so the sliders of the different groups start at the same
    // x whatever the translation.
    const int labelWidth = FontTextWidth({tr("Opacity"), tr("Protect"), tr("Zoom")});
    const QString zoomTip =
        tr("Resize the texture to move it away from image content that you want visible");
    const QString opacityTip = tr("Make the texture more or less visible");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // Makes a checkable group and points the caller's grid at the new group's layout, so the
    // addWidget calls that follow a makeGroup fill that group. A literal ampersand in a title has
    // to be doubled, because a group box takes a single one as a shortcut mark.
    const auto makeGroup = [&](const QString& title, QGridLayout*& grid) {
        auto* group = new QGroupBox(title);
        group->setCheckable(true);
        group->setStyleSheet(MakeFontSizeStyleSheet(QStringLiteral("QGroupBox"), 14, QString()));
        grid = new QGridLayout(group);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->setSpacing(5);
        // The empty outer columns 0 and 3 share the spare width equally, which keeps the chooser
        // in column 1 and the buttons in column 2 together in the middle. The sliders span the
        // four columns.
        for (const auto& [column, stretch] : {std::pair{0, 2}, {1, 0}, {2, 0}, {3, 2}})
            grid->setColumnStretch(column, stretch);
        return group;
    };
    // The column layout is returned without a parent; addLayout hands it, and with it the buttons,
    // to the group.
    const auto makeColumn = [](std::initializer_list<QPushButton*> buttons) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        for (QPushButton* button : buttons)
            column->addWidget(button);
        return column;
    };
    const QString randomIcon = QStringLiteral(":/icons/randomize_active.png");
    const QString randomOff = QStringLiteral(":/icons/randomize_disabled.png");
    const QString flipH = QStringLiteral(":/icons/flipH_active");
    const QString flipHOff = QStringLiteral(":/icons/flipH_disabled");
    const QString flipV = QStringLiteral(":/icons/flipV_active");
    const QString flipVOff = QStringLiteral(":/icons/flipV_disabled");
    const QString invert = QStringLiteral(":/icons/Invert_active");
    const QString invertOff = QStringLiteral(":/icons/Invert_disabled");

    // Border.
    QGridLayout* grid = nullptr;
    borderGroup = makeGroup(tr("Border"), grid);
    borderChooser = new TextureSwitchControl(Key::TBLy, tr("Choose a border"),
                                             QStringLiteral("Border"), texturesFolder);
    borderRandom = IconButton(randomIcon, randomOff, tr("Randomly choose a similar border"));
    borderHFlip = IconButton(flipH, flipHOff, tr("Flip horizontally"));
    borderVFlip = IconButton(flipV, flipVOff, tr("Flip vertically"));
    borderInvert = IconButton(invert, invertOff, tr("Invert brightness"));
    // Key 0 marks a slider without a parameter of its own: zoom is a field of the layer's text, so
    // the browser sends it under the layer key from ZoomChanged.
    borderZoom =
        new DoubleSliderControl(0, tr("Zoom"), zoomTip, 1.0, 1.5, 0.8, 1.1, 0.1, labelWidth);
    grid->addWidget(borderChooser, 0, 1);
    grid->addLayout(makeColumn({borderRandom, borderHFlip, borderVFlip, borderInvert}), 0, 2);
    grid->addWidget(borderZoom, 1, 0, 1, 4);

    // Light effects: no invert button; an empty place keeps the column's height.
    lightGroup = makeGroup(tr("Light Effects"), grid);
    lightChooser = new TextureSwitchControl(Key::TLLy, tr("Choose a light leak effect"),
                                            QStringLiteral("LightLeak"), texturesFolder);
    lightRandom =
        IconButton(randomIcon, randomOff, tr("Randomly choose a similar light leak effect"));
    lightHFlip = IconButton(flipH, flipHOff, tr("Flip horizontally"));
    lightVFlip = IconButton(flipV, flipVOff, tr("Flip vertically"));
    auto* dummy = new QPushButton;
    dummy->setObjectName(QStringLiteral("dummyBtn"));
    lightZoom =
        new DoubleSliderControl(0, tr("Zoom"), zoomTip, 1.0, 2.0, 0.8, 1.5, 0.1, labelWidth);
    lightOpacity = new IntSliderControl(0, tr("Opacity"), opacityTip, 0, 100, labelWidth);
    grid->addWidget(lightChooser, 0, 1);
    grid->addLayout(makeColumn({lightRandom, lightHFlip, lightVFlip, dummy}), 0, 2);
    grid->addWidget(lightZoom, 1, 0, 1, 4);
    grid->addWidget(lightOpacity, 2, 0, 1, 4);

    // Dust and scratches.
    dustGroup = makeGroup(tr("Dust && Scratches"), grid);
    dustChooser = new TextureSwitchControl(Key::TDLy, tr("Choose a dust or scratch effect"),
                                           QStringLiteral("DustScratch"), texturesFolder);
    dustRandom = IconButton(randomIcon, randomOff, tr("Randomly choose a similar effect"));
    dustHFlip = IconButton(flipH, flipHOff, tr("Flip horizontally"));
    dustVFlip = IconButton(flipV, flipVOff, tr("Flip vertically"));
    dustInvert = IconButton(invert, invertOff, tr("Invert brightness"));
    dustZoom = new DoubleSliderControl(0, tr("Zoom"), zoomTip, 1.0, 2.0, 0.8, 1.5, 0.1, labelWidth);
    dustOpacity = new IntSliderControl(0, tr("Opacity"), opacityTip, 0, 100, labelWidth);
    grid->addWidget(dustChooser, 0, 1);
    grid->addLayout(makeColumn({dustRandom, dustHFlip, dustVFlip, dustInvert}), 0, 2);
    grid->addWidget(dustZoom, 1, 0, 1, 4);
    grid->addWidget(dustOpacity, 2, 0, 1, 4);

    // Its key's range; the slider itself is keyless, as the browser sends TLpr.
    double protectMin = 0.0;
    double protectMax = 0.0;
    registry.RangeOf(Key::TLpr, &protectMin, &protectMax);
    protect = new IntSliderControl(
        0, tr("Protect"),
        tr("Increase the protection amount to reduce the influence of light effects, dust and "
           "scratches on the image"),
        static_cast<int>(protectMin), static_cast<int>(protectMax), labelWidth);
    // Unlike the sliders, the picker carries its real key, and it is given the window because the
    // point is chosen in the preview, outside this control.
    protectPicker = new VignetteCenterControl(
        Key::TLcp, window, tr("Protect Location:"),
        tr("Protect an area by clicking this button and then selecting a point in the preview "
           "area"),
        0);

    // The three groups stand one under the other: their rows share one pair of columns.
    LineUpRows({borderZoom, lightZoom, lightOpacity, dustZoom, dustOpacity});
    layout->addWidget(borderGroup);
    layout->addSpacing(10);
    layout->addWidget(lightGroup);
    layout->addSpacing(10);
    layout->addWidget(dustGroup);
    layout->addSpacing(10);
    layout->addWidget(protect);
    layout->addWidget(protectPicker);

    // Shown at start and restored by a double-click: the default records' values.
    borderZoom->SetDisplayValue(borderLayer.zoom);
    borderZoom->SetResetValue(borderLayer.zoom);
    lightZoom->SetDisplayValue(lightLayer.zoom);
    lightZoom->SetResetValue(lightLayer.zoom);
    dustZoom->SetDisplayValue(dustLayer.zoom);
    dustZoom->SetResetValue(dustLayer.zoom);
    lightOpacity->SetDisplayValue(100);
    // Records hold opacity as a fraction and sliders show a percentage, so a default of 0.5 would
    // reset the slider to 50.
    lightOpacity->SetResetValue(lightLayer.opacity * 100.0);
    dustOpacity->SetDisplayValue(100);
    dustOpacity->SetResetValue(dustLayer.opacity * 100.0);
    protect->SetResetValue(registry.DefaultOf(Key::TLpr).toDouble());
    // A texture chosen before the user has moved a zoom slider takes these default zooms. The
    // remembered opacities are not set here and start from the 100 of their declarations.
    rememberedBorderZoom = borderLayer.zoom;
    rememberedLightZoom = lightLayer.zoom;
    rememberedDustZoom = dustLayer.zoom;

    // The clicked signal comes from the user's action and not from setChecked, so ApplyLayerValue
    // can check a group for a pushed value without running EnableChecked and sending the value a
    // second time.
    connect(borderGroup, &QGroupBox::clicked, this, &TextureBrowser::onBorderEnableChecked);
    connect(lightGroup, &QGroupBox::clicked, this, &TextureBrowser::onLLEnableChecked);
    connect(dustGroup, &QGroupBox::clicked, this, &TextureBrowser::onDSEnableChecked);
    // The choosers share these slots, which tell the layers apart by the key that comes with the
    // signal.
    for (TextureSwitchControl* chooser : {borderChooser, lightChooser, dustChooser}) {
        connect(chooser, &TextureSwitchControl::TextureSelected, this,
                &TextureBrowser::onTextureSelected);
        connect(chooser, &TextureSwitchControl::saveCurrentState, this,
                &TextureBrowser::onSaveCurrentState);
        connect(chooser, &TextureSwitchControl::restoreConfig, this,
                &TextureBrowser::onRestoreConfig);
    }
    connect(borderRandom, &QPushButton::clicked, this, &TextureBrowser::borderRandomClicked);
    connect(borderHFlip, &QPushButton::clicked, this, &TextureBrowser::borderHOrientationClicked);
    connect(borderVFlip, &QPushButton::clicked, this, &TextureBrowser::borderVOrientationClicked);
    connect(borderInvert, &QPushButton::clicked, this, &TextureBrowser::borderInvertClicked);
    connect(lightRandom, &QPushButton::clicked, this, &TextureBrowser::llRandomClicked);
    connect(lightHFlip, &QPushButton::clicked, this, &TextureBrowser::leakHOrientationClicked);
    connect(lightVFlip, &QPushButton::clicked, this, &TextureBrowser::leakVOrientationClicked);
    connect(dustRandom, &QPushButton::clicked, this, &TextureBrowser::dsRandomClicked);
    connect(dustHFlip, &QPushButton::clicked, this, &TextureBrowser::dsHOrientationClicked);
    connect(dustVFlip, &QPushButton::clicked, this, &TextureBrowser::dsVOrientationClicked);
    connect(dustInvert, &QPushButton::clicked, this, &TextureBrowser::dsInvertClicked);

    connect(borderZoom, &ParameterControl::ValueChanged, this, &TextureBrowser::borderZoomChanged);
    connect(lightZoom, &ParameterControl::ValueChanged, this, &TextureBrowser::zoomLLChanged);
    connect(lightOpacity, &ParameterControl::ValueChanged, this, &TextureBrowser::opacLLChanged);
    connect(dustZoom, &ParameterControl::ValueChanged, this, &TextureBrowser::zoomDSChanged);
    connect(dustOpacity, &ParameterControl::ValueChanged, this, &TextureBrowser::opacDSChanged);
    connect(protect, &ParameterControl::ValueChanged, this, &TextureBrowser::protectValueChanged);
    // Sliders report a finished change through their own AddUndoStep, apart from ValueChanged.
    // That is why ZoomChanged and OpacityChanged emit no undo step themselves.
    for (DoubleSliderControl* slider : {borderZoom, lightZoom, dustZoom})
        connect(slider, &DoubleSliderControl::AddUndoStep, this, &TextureBrowser::onUndoStep);
    for (IntSliderControl* slider : {lightOpacity, dustOpacity, protect})
        connect(slider, &IntSliderControl::AddUndoStep, this, &TextureBrowser::onUndoStep);
    connect(protectPicker, &ParameterControl::ValueChanged, this, &TextureBrowser::placeCenterSet);
    connect(protectPicker, &VignetteCenterControl::AddUndoStep, this, &TextureBrowser::onUndoStep);

    savedBorderText.clear();
    savedLightText.clear();
    savedDustText.clear();
    previewing = false;
}

// TLop is listed although no widget here stands for it; SetValueWithKey lets it fall through.
QVector<int> TextureBrowser::Keys() const {
    return {Key::TBLy, Key::TDLy, Key::TLLy, Key::TLop, Key::TLpr, Key::TLcp};
}

// Gives the live record of a layer key, or null for any other key. Toggle, Clear, EnableChecked,
// ZoomChanged and OpacityChanged use the result unchecked, so they must be called with one of the
// three layer keys.
SingleLayer* TextureBrowser::Record(int key) {
    switch (key) {
        case Key::TBLy:
            return &borderLayer;
        case Key::TDLy:
            return &dustLayer;
        case Key::TLLy:
            return &lightLayer;
        default:
            return nullptr;
    }
}

// The const_cast reuses the lookup in Record, which changes nothing itself. The key must be a
// layer key, as the result is dereferenced at once.
const SingleLayer& TextureBrowser::Layer(int key) const {
    return *const_cast<TextureBrowser*>(this)->Record(key);
}

// The saved text is what onRestoreConfig goes back to. It is written by onSaveCurrentState and by
// each non-empty layer text applied outside a preview.
QString* TextureBrowser::SavedText(int key) {
    switch (key) {
        case Key::TBLy:
            return &savedBorderText;
        case Key::TDLy:
            return &savedDustText;
        case Key::TLLy:
            return &savedLightText;
        default:
            return nullptr;
    }
}

// Null for a key that is no layer. CurrentTextureSettings relies on this before the first random
// pick, while lastRandomKey is still 0.
TextureSwitchControl* TextureBrowser::Chooser(int key) const {
    switch (key) {
        case Key::TBLy:
            return borderChooser;
        case Key::TDLy:
            return dustChooser;
        case Key::TLLy:
            return lightChooser;
        default:
            return nullptr;
    }
}

QGroupBox* TextureBrowser::Group(int key) const {
    switch (key) {
        case Key::TBLy:
            return borderGroup;
        case Key::TDLy:
            return dustGroup;
        case Key::TLLy:
            return lightGroup;
        default:
            return nullptr;
    }
}

QWidget* TextureBrowser::ProtectSlider() const {
    return protect;
}

// A widget added to a layer's group has to be added to its list here too, or it will not follow
// the layer's switch in this function. Keys that are no layer change nothing.
void TextureBrowser::EnableLayerWidgets(int key, bool enabled) {
    std::vector<QWidget*> widgets;
    switch (key) {
        case Key::TBLy:
            widgets = {borderChooser, borderRandom, borderHFlip,
                       borderVFlip,   borderInvert, borderZoom};
            break;
        case Key::TLLy:
            widgets = {lightChooser, lightRandom, lightHFlip, lightVFlip, lightZoom, lightOpacity};
            break;
        case Key::TDLy:
            widgets = {dustChooser, dustRandom, dustHFlip,  dustVFlip,
                       dustInvert,  dustZoom,   dustOpacity};
            break;
        default:
            return;
    }
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

// Protection acts on light and dust, so either of them being on enables its two widgets; the
// border does not count. The answer is read from the records, so call this after changing their
// enabled flags.
void TextureBrowser::CheckProtectEnable() {
    const bool enabled = dustLayer.enabled || lightLayer.enabled;
    protect->setEnabled(enabled);
    protectPicker->setEnabled(enabled);
}

// Reads a layer text into its record, then updates the group, the widgets, the listeners, the
// sliders and the thumbnail in that order. With keepSliders the remembered slider values win over
// those in the text; without it the sliders move to the text's values. An empty text is ignored,
// so it cannot wipe a layer.
void TextureBrowser::ApplyLayerValue(int key, const QVariant& value, bool keepSliders) {
    const QString text = value.toString();
    if (text.isEmpty())
        return;
    // The protect amount is a plain number without a record, so it goes straight to its slider and
    // skips the layer steps.
    if (key == Key::TLpr) {
        protect->SetDisplayValue(text.toInt());
        return;
    }
    SingleLayer* layer = Record(key);
    if (!layer)
        return;
    // A preview must not replace the saved text, or onRestoreConfig would bring back the previewed
    // texture in place of the one from before it.
    if (!previewing)
        *SavedText(key) = text;
    layer->FromString(text);
    QGroupBox* group = Group(key);
    group->setChecked(layer->enabled);
    // The flag is read back from the group, so the record and the check box agree before the
    // widgets and the protect controls are set from it.
    layer->enabled = group->isChecked();
    EnableLayerWidgets(key, layer->enabled);
    CheckProtectEnable();
    // The text is written anew from the record, so listeners get its normalised form and not the
    // string that was passed in.
    emit ValueChanged(key, layer->ToString());
    emit AddUndoStep();
    DoubleSliderControl* zoom = key == Key::TBLy   ? borderZoom
                                : key == Key::TLLy ? lightZoom
                                                   : dustZoom;
    // Null for the border, which has no opacity slider; the uses below test for it.
    IntSliderControl* opacity = key == Key::TLLy   ? lightOpacity
                                : key == Key::TDLy ? dustOpacity
                                                   : nullptr;
    // This runs after the emission above, so that ValueChanged still carried the text's own zoom
    // and opacity. The sliders need no update, as they are the source here: a remembered light
    // opacity of 40 becomes 0.4 in the record.
    if (keepSliders) {
        layer->zoom = float(key == Key::TBLy   ? rememberedBorderZoom
                            : key == Key::TLLy ? rememberedLightZoom
                                               : rememberedDustZoom);
        if (opacity)
            layer->opacity =
                float(key == Key::TLLy ? rememberedLightOpacity : rememberedDustOpacity) / 100.0f;
    } else {
        // The other direction: the sliders are moved to the record, an opacity of 0.4 showing as
        // 40. The remembered values stay as they are.
        zoom->SetDisplayValue(layer->zoom);
        if (opacity)
            opacity->SetDisplayValue(layer->opacity * 100.0);
    }
    Chooser(key)->UpdateThumbnail(layer->fileName);
}

// Passes keepSliders as false, because a pushed layer text is complete and its zoom and opacity
// must show as given.
void TextureBrowser::SetValueWithKey(int key, const QVariant& value) {
    switch (key) {
        case Key::TBLy:
        case Key::TDLy:
        case Key::TLLy:
            ApplyLayerValue(key, value, false);
            break;
        case Key::TLpr:
            protect->SetDisplayValue(value.toInt());
            break;
        default:
            break;  // TLop has no widget; the protect location is the picker's to send
    }
}

// Keeps the record as it stands, including flips and slider moves made since the last text was
// applied, so that a following preview can be undone by onRestoreConfig.
void TextureBrowser::onSaveCurrentState(int key) {
    if (SingleLayer* layer = Record(key))
        *SavedText(key) = layer->ToString();
}

// Applies a texture's layer text with the remembered zoom and opacity. With commit false it is a
// preview, and the flag held around ApplyLayerValue protects the saved text. The flag is dropped
// right afterwards so that later pushed values are saved again.
void TextureBrowser::onTextureSelected(int key, const QString& text, bool commit) {
    previewing = !commit;
    ApplyLayerValue(key, text, true);
    previewing = false;
    SingleLayer* layer = Record(key);
    if (!layer)
        return;
    // Choosing a texture turns its layer on, even if the texture's text has it off.
    layer->enabled = true;
    // Needed besides the emission inside ApplyLayerValue: this one carries the remembered zoom and
    // opacity and the enabled flag, which were put into the record after that one.
    emit ValueChanged(key, layer->ToString());
    // While RandomPick is running, the step is left to it, since it still has flips to draw before
    // the value is final.
    if (commit && !randomInProgress)
        emit AddUndoStep();
}

// An empty saved text means that nothing has been saved for the layer yet, and the record is then
// left alone.
void TextureBrowser::onRestoreConfig(int key) {
    const QString* saved = SavedText(key);
    if (saved && !saved->isEmpty())
        ApplyLayerValue(key, *saved, true);
}

// The member pointer chooses which flag to invert, so the flip and invert slots share one path.
// The value is emitted before the undo step, so a direct receiver has the new text by the time it
// is asked to record it.
void TextureBrowser::Toggle(int key, bool SingleLayer::*flag, const char* counter) {
    SingleLayer* layer = Record(key);
    layer->*flag = !(layer->*flag);
    emit ValueChanged(key, layer->ToString());
    emit AddUndoStep();
    Count(counter);
}

void TextureBrowser::borderVOrientationClicked() {
    Toggle(Key::TBLy, &SingleLayer::flipVertical, "TextureBorderVFlip");
}
void TextureBrowser::borderHOrientationClicked() {
    Toggle(Key::TBLy, &SingleLayer::flipHorizontal, "TextureBorderHFlip");
}
void TextureBrowser::dsVOrientationClicked() {
    Toggle(Key::TDLy, &SingleLayer::flipVertical, "TextureDSVFlip");
}
void TextureBrowser::dsHOrientationClicked() {
    Toggle(Key::TDLy, &SingleLayer::flipHorizontal, "TextureDSHFlip");
}
void TextureBrowser::leakVOrientationClicked() {
    Toggle(Key::TLLy, &SingleLayer::flipVertical, "TextureLeakVFlip");
}
void TextureBrowser::leakHOrientationClicked() {
    Toggle(Key::TLLy, &SingleLayer::flipHorizontal, "TextureLeakHFlip");
}
void TextureBrowser::borderInvertClicked() {
    Toggle(Key::TBLy, &SingleLayer::invert, "TextureBorderInvert");
}
void TextureBrowser::dsInvertClicked() {
    Toggle(Key::TDLy, &SingleLayer::invert, "TextureDSInvert");
}
void TextureBrowser::leakInvertClicked() {
    Toggle(Key::TLLy, &SingleLayer::invert, "TextureLeakInvert");
}

// Switches the layer off without resetting the record: its texture, flips, zoom and opacity remain
// there.
void TextureBrowser::Clear(int key) {
    SingleLayer* layer = Record(key);
    layer->enabled = false;
    emit ValueChanged(key, layer->ToString());
    emit AddUndoStep();
}

void TextureBrowser::borderClearClicked() {
    Clear(Key::TBLy);
}
void TextureBrowser::dsClearClicked() {
    Clear(Key::TDLy);
}
void TextureBrowser::leakClearClicked() {
    Clear(Key::TLLy);
}

// Sends the point under TLcp whatever key came with the signal. The undo step arrives separately,
// through the picker's AddUndoStep.
void TextureBrowser::placeCenterSet(int, QVariant value) {
    emit ValueChanged(Key::TLcp, value);
}

// The record has to be changed first, because CheckProtectEnable reads it. Switching dust off
// while light is on, for example, leaves the protect widgets enabled.
void TextureBrowser::EnableChecked(int key, bool checked, const char* onCounter,
                                   const char* offCounter) {
    SingleLayer* layer = Record(key);
    layer->enabled = checked;
    EnableLayerWidgets(key, checked);
    CheckProtectEnable();
    emit ValueChanged(key, layer->ToString());
    emit AddUndoStep();
    Count(checked ? onCounter : offCounter);
}

void TextureBrowser::onBorderEnableChecked(bool checked) {
    EnableChecked(Key::TBLy, checked, "TextureBorderEnabled", "TextureBorderDisabled");
}
void TextureBrowser::onDSEnableChecked(bool checked) {
    EnableChecked(Key::TDLy, checked, "TextureDSEnabled", "TextureDSDisabled");
}
void TextureBrowser::onLLEnableChecked(bool checked) {
    EnableChecked(Key::TLLy, checked, "TextureLeakEnabled", "TextureLeakDisabled");
}

// Handles a move of a zoom slider. A value that is not a double is dropped, an int included. The
// value goes into the record as a float and is remembered as the double it came as, for the next
// texture chosen in this layer.
void TextureBrowser::ZoomChanged(int key, const QVariant& value, double& remembered) {
    if (value.typeId() != QMetaType::Double)
        return;
    SingleLayer* layer = Record(key);
    layer->zoom = float(value.toDouble());
    emit ValueChanged(key, layer->ToString());
    remembered = value.toDouble();
}

// Takes whole percentages and drops other types: 35 becomes 0.35 in the record, while the
// remembered value stays 35, the unit that ApplyLayerValue divides by 100.
void TextureBrowser::OpacityChanged(int key, const QVariant& value, int& remembered) {
    if (value.typeId() != QMetaType::Int)
        return;
    SingleLayer* layer = Record(key);
    layer->opacity = float(value.toInt()) / 100.0f;
    emit ValueChanged(key, layer->ToString());
    remembered = value.toInt();
}

void TextureBrowser::borderZoomChanged(int, QVariant value) {
    ZoomChanged(Key::TBLy, value, rememberedBorderZoom);
}
void TextureBrowser::zoomLLChanged(int, QVariant value) {
    ZoomChanged(Key::TLLy, value, rememberedLightZoom);
}
void TextureBrowser::opacLLChanged(int, QVariant value) {
    OpacityChanged(Key::TLLy, value, rememberedLightOpacity);
}
void TextureBrowser::zoomDSChanged(int, QVariant value) {
    ZoomChanged(Key::TDLy, value, rememberedDustZoom);
}
void TextureBrowser::opacDSChanged(int, QVariant value) {
    OpacityChanged(Key::TDLy, value, rememberedDustOpacity);
}

// The protect slider has key 0, so the real key is put in here.
void TextureBrowser::protectValueChanged(int, QVariant value) {
    emit ValueChanged(Key::TLpr, value);
}

void TextureBrowser::onUndoStep() {
    emit AddUndoStep();
}

// Runs a random pick as one user action. The flags and lastRandomKey are set before anything is
// emitted, since receivers run inside the emissions and may call CurrentTextureSettings at once.
void TextureBrowser::RandomPick(int key, const char* counter) {
    randomPickActive = true;
    lastRandomKey = key;
    randomInProgress = true;
    TextureSwitchControl* chooser = Chooser(key);
    SingleLayer* layer = Record(key);
    // The other selected images get this same texture; the window asks for it with every value
    // sent during the pick, the chooser's own included.
    randomTexture = chooser->CurrentTexture();
    if (randomTexture) {
        chooser->SelectTexture(randomTexture);
        // The flips are drawn after the selection, because the texture's layer text is read into
        // the same record and would overwrite them.
        DrawFlips(random, *layer);
    }
    randomInProgress = false;
    // Sends the final record with its drawn flips. randomTexture and randomPickActive are still
    // set here and are cleared afterwards, so that the receiver can fetch settings for the other
    // images during this call too.
    emit ValueChanged(key, layer->ToString());
    emit AddUndoStep();
    randomTexture = nullptr;
    randomPickActive = false;
    Count(counter);
}

void TextureBrowser::borderRandomClicked() {
    RandomPick(Key::TBLy, "TextureBorderRandom");
}
void TextureBrowser::llRandomClicked() {
    RandomPick(Key::TLLy, "TextureLeakRandom");
}
void TextureBrowser::dsRandomClicked() {
    RandomPick(Key::TDLy, "TextureDSRandom");
}

// Answers from the pick in progress. The key and text are emptied first, so an early return leaves
// 0 and an empty text.
void TextureBrowser::CurrentTextureSettings(int& key, QString& text) {
    key = 0;
    text.clear();
    TextureSwitchControl* chooser = Chooser(lastRandomKey);
    if (!chooser)
        return;
    key = lastRandomKey;
    // lastRandomKey outlives a pick, so the null randomTexture is what tells that none is in
    // progress or that it had no texture.
    if (!randomTexture) {
        key = 0;
        return;
    }
    EnsureTextureSetting(*randomTexture);
    // A separate record is used, so the flips drawn for another image do not touch the layer shown
    // in this control. The flips come from the shared generator, and a second call may therefore
    // give different ones for the same texture.
    SingleLayer layer;
    layer.Reset();
    layer.FromString(TextureLayerText(*randomTexture, key));
    DrawFlips(random, layer);
    text = layer.ToString();
}
