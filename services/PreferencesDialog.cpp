/*
 * Edits the stored preferences in a dialog that writes nothing until OK is pressed. The
 * constructor builds the controls, connects them, and fills them from Preferences through
 * LoadValues; OnOk writes them back in one go, and Cancel just closes. Colours reach their
 * controls through the setBackgroundColor signal, which carries a key and a text, so the
 * connections must exist before values are loaded. UpdateUI follows changes to the colours and the
 * style: it redraws the style icons and enables the checkerboard group.
 */
#include "services/PreferencesDialog.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/ColorControl.h"
#include "controls/SliderEditBox.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "preview/ColorSwatch.h"
#include "services/Analytics.h"
#include "system/PreferenceKeys.h"
#include "system/Preferences.h"

namespace {

// The two limits serve both the edit box and the final clamp in OnOk, so they cannot drift apart.
constexpr int kMinGridSize = 2;
constexpr int kMaxGridSize = 30;
constexpr int kDefaultGridSize = 8;
// Sent through the same signal as the stored colours, so the text must keep the form that the
// colour controls accept.
const char kDefaultColor1[] = "RGB: 204 204 204 ";
const char kDefaultColor2[] = "RGB: 255 255 255 ";

// The filter's short name, which names the preferences' per-filter group.
QString FilterShortName() {
    // LoadValues and OnOk both take the group name from here, so the flag is read and written
    // under the same name. Without a filter the fixed name below serves for both.
    if (GeneralFilter* filter = GeneralFilter::Instance()) {
        return filter->GetFilter()->FilterName();
    }
    return QStringLiteral("Emulsor");
}

// Null without a filter, so callers test the result before using it.
IHostAdapter* CurrentHost() {
    GeneralFilter* filter = GeneralFilter::Instance();
    return filter != nullptr ? filter->HostAdapter() : nullptr;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
    // The row and its widgets have no owner yet. They get one when the caller adds the row to a
    // layout that is installed on a widget.
    auto* row = new QHBoxLayout;
    for (QWidget* widget : widgets) {
        row->addWidget(widget);
    }
    return row;
}

QCheckBox* CheckBox(const QString& text, const QString& toolTip) {
    auto* box = new QCheckBox(text);
    box->setToolTip(toolTip);
    return box;
}

QSlider* Slider(int tickInterval, const QString& toolTip) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    // Affects the marks only: over 0 to 100, an interval of 25 draws five marks and one of 10
    // draws eleven. Values between the marks can still be chosen.
    slider->setTickInterval(tickInterval);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setToolTip(toolTip);
    return slider;
}

QLabel* Label(const QString& text, const QString& toolTip = {}) {
    auto* label = new QLabel(text);
    label->setToolTip(toolTip);
    return label;
}

// 24 x 24: a black frame, a white line inside it, and the colour from pixel 2 to 21.
QImage FrameIcon(const QColor& color) {
    const int size = PreferencesDialog::kStyleIconSize;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.fillRect(1, 1, size - 2, size - 2, Qt::white);
    painter.fillRect(2, 2, size - 4, size - 4, color);
    return image;
}

}  // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
    // Must come first: the connections and the loading below use the controls made here.
    BuildLayout();
    // Each of the three holders hears each colour that is sent; the key sent along tells which one
    // it is meant for.
    connect(this, &PreferencesDialog::setBackgroundColor, m_color1, &ColorControl::SetValueWithKey);
    connect(this, &PreferencesDialog::setBackgroundColor, m_color2, &ColorControl::SetValueWithKey);
    connect(this, &PreferencesDialog::setBackgroundColor, m_customColor,
            &ColorControl::SetValueWithKey);
    for (ColorControl* holder : {m_color1, m_color2, m_customColor}) {
        // Connected before LoadValues, so UpdateUI may already run while values are half loaded.
        // The explicit call at the end settles the final state, also when no loaded value differed
        // from the initial one and no signal came.
        connect(holder, &ParameterControl::ValueChanged, this, &PreferencesDialog::UpdateUI);
    }
    connect(m_styleList, &QComboBox::currentIndexChanged, this, &PreferencesDialog::UpdateUI);
    LoadValues();
    FillBackgroundStyleImages();
    UpdateUI();
    // The dialog keeps to the size its contents ask for, and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setWindowTitle(tr("Preferences"));
}

PreferencesDialog::~PreferencesDialog() {
    // Not in the layout, so not owned by a widget.
    delete m_customColor;
}

// The leading "::" in the body selects the free function; without it the method would call itself.
void PreferencesDialog::MakeColorSwatch(QBrush& brush) {
    ::MakeColorSwatch(brush);
}

// Called by OnOk while the store is inside the filter dialog's group, so keys used here are
// relative to that group. Nothing extra is written.
void PreferencesDialog::SaveExtraSettings(QSettings& /*settings*/) {}

// The counterpart for loading, called by LoadValues inside the same group.
void PreferencesDialog::LoadExtraSettings(QSettings& /*settings*/) {}

// Creates and arranges the controls but gives them no stored values; that is left to LoadValues.
// Most widgets start without a parent and pass to the dialog or a group box when their layout
// takes them in.
void PreferencesDialog::BuildLayout() {
    // The members first, in the order the class keeps them.
    m_progressivePreview = CheckBox(tr("Use progressive preview"),
                                    tr("Draw the preview in two passes for faster updating"));
    m_outputInNewLayer = CheckBox(tr("Output in New Layer"),
                                  tr("Render the effect in a new layer when using Photoshop"));
    m_checkForMessages = CheckBox(
        tr("Check for new messages"),
        tr("This program can use an internet connection to check\n for product updates and "
           "special offers"));
    m_participate = CheckBox(tr("Participate in the Product Improvement Program"),
                             tr("Send anonymous usage statistics to help us improve this product"));
    m_hoverHelp =
        CheckBox(tr("Show hover help"), tr("Display help when the mouse hovers over a control"));
    m_unsavedWarning = CheckBox(tr("Warn if exiting with unsaved changes"),
                                tr("Warn if exiting with unsaved changes"));
    m_speedSlider = Slider(25, tr("Favor Memory or Speed"));
    const QString jpegTip =
        tr("JPEG Compression Level: left for high compression, right for high quality ");
    m_jpegSlider = Slider(10, jpegTip);
    m_gridSize = new SliderEditBox;
    m_gridSize->SetIntRange(kMinGridSize, kMaxGridSize);
    m_color1 = new ColorControl(kCheckerboardColor1Key, tr("Color 1"), tr("Color 1"), false);
    m_color2 = new ColorControl(kCheckerboardColor2Key, tr("Color 2"), tr("Color 2"), false);
    // Not placed in a layout. It carries the custom matte colour from LoadValues to OnOk unchanged
    // by the user, and gives the fifth style icon its colour.
    m_customColor =
        new ColorControl(kCustomMatteColorKey, tr("Color"), tr("Custom Matte Color"), false);
    m_styleList = new QComboBox;
    m_importLabel = new QLabel;
    m_checkerboardGroup = new QGroupBox(tr("Checkerboard"));
    m_transparencyGroup = new QGroupBox(tr("Transparency Settings"));
    m_groupsLayout = new QVBoxLayout(this);

    auto* performance = new QGroupBox(tr("Performance"));
    auto* performanceLayout = new QVBoxLayout(performance);
    performanceLayout->addLayout(Row({Label(tr("Memory")), m_speedSlider, Label(tr("Speed"))}));
    performanceLayout->addWidget(m_progressivePreview);

    const QString styleTip =
        tr("Changes the way the background is drawn on images with transparency");
    // The position in this list is what the preferences store, so reordering the entries would
    // change the meaning of saved settings. UpdateUI also relies on Grid being at 0, and the icon
    // array in FillBackgroundStyleImages follows the same order.
    m_styleList->addItems({tr("Grid"), tr("Black"), tr("Gray"), tr("White")});
    m_styleList->setToolTip(styleTip);
    auto* transparencyLayout = new QVBoxLayout(m_transparencyGroup);
    QHBoxLayout* styleRow = Row({Label(tr("Style: "), styleTip), m_styleList});
    styleRow->addStretch();
    transparencyLayout->addLayout(styleRow);
    auto* checkerboardLayout = new QGridLayout(m_checkerboardGroup);
    m_color1->setContentsMargins(3, 1, 3, 1);
    m_color2->setContentsMargins(3, 1, 3, 1);
    checkerboardLayout->addWidget(m_color1, 0, 0);
    checkerboardLayout->addWidget(m_color2, 1, 0);
    // Column 1 holds no widget; it is the gap between the colours and the size and reset controls.
    checkerboardLayout->setColumnMinimumWidth(1, 30);
    const QString sizeTip = tr("Size of squares in checkerboard pattern");
    m_gridSize->setToolTip(sizeTip);
    QHBoxLayout* sizeRow = Row({Label(tr("Grid Size (pixels)"), sizeTip), m_gridSize});
    sizeRow->addStretch();
    checkerboardLayout->addLayout(sizeRow, 0, 2);
    auto* reset = new QPushButton(tr("Reset to Default"));
    // Push buttons in a dialog are auto-default, so Enter would press this one while it has the
    // focus. Switched off, Enter goes to OK.
    reset->setAutoDefault(false);
    reset->setToolTip(tr("Reset the checkerboard parameters to the factory default"));
    connect(reset, &QPushButton::clicked, this, &PreferencesDialog::ResetCheckerboardToDefaults);
    checkerboardLayout->addWidget(reset, 1, 2);
    transparencyLayout->addWidget(m_checkerboardGroup);

    auto* miscellaneous = new QGroupBox(tr("Miscellaneous"));
    auto* miscLayout = new QVBoxLayout(miscellaneous);
    IHostAdapter* host = CurrentHost();
    // Disabled without a host or when the host offers no new layer. The box still shows the stored
    // state, and OnOk writes that state back.
    m_outputInNewLayer->setEnabled(host != nullptr && host->NewLayerAvailable());
    for (QCheckBox* box :
         {m_outputInNewLayer, m_checkForMessages, m_participate, m_hoverHelp, m_unsavedWarning}) {
        miscLayout->addWidget(box);
    }
    // No host counts as kind 0, which leaves the JPEG row out.
    const int hostKind = host != nullptr ? host->HostKind() : 0;
    if (hostKind == 1 || hostKind == 2) {
        miscLayout->addLayout(Row(
            {Label(tr("JPEG Quality: Low"), jpegTip), m_jpegSlider, Label(tr("High"), jpegTip)}));
    } else {
        // Not shown in the plug-in, yet OK still writes the value it was loaded with.
        m_jpegSlider->setParent(this);
        // A child widget appears along with its parent unless it was hidden explicitly; outside
        // any layout it would sit on top of the other controls.
        m_jpegSlider->hide();
    }
    auto* import = new QPushButton(tr("Import"));
    import->setAutoDefault(false);
    import->setToolTip(tr("Import user presets from the previous version"));
    connect(import, &QPushButton::clicked, this, &PreferencesDialog::doUpdate);
    QHBoxLayout* importRow = Row({import, m_importLabel});
    importRow->addStretch();
    miscLayout->addLayout(importRow);

    m_groupsLayout->addWidget(performance);
    m_groupsLayout->addWidget(m_transparencyGroup);
    m_groupsLayout->addWidget(miscellaneous);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    ok->setDefault(true);
    ok->setToolTip(tr("Close the dialog and apply changes"));
    cancel->setToolTip(tr("Close the dialog and discard changes"));
    // OK goes to OnOk rather than straight to accept, so the values are stored before the dialog
    // closes.
    connect(ok, &QPushButton::clicked, this, &PreferencesDialog::OnOk);
    connect(cancel, &QPushButton::clicked, this, &PreferencesDialog::reject);
    m_groupsLayout->addWidget(buttons);
}

void PreferencesDialog::LoadValues() {
    Preferences preferences;
    m_speedSlider->setValue(preferences.FavorSpeedFactor());
    m_jpegSlider->setValue(preferences.JpegCompressionLevel());
    m_checkForMessages->setChecked(preferences.AllowNetworkConnection());
    // An answer not yet given looks like a no here; OnOk keeps the two apart.
    m_participate->setChecked(preferences.AnalyticsEnabled().value_or(false));
    m_unsavedWarning->setChecked(preferences.UnsavedWarningEnabled());
    m_hoverHelp->setChecked(preferences.TooltipsEnabled());
    m_progressivePreview->setChecked(preferences.UseProgressivePreview(FilterShortName()));
    m_importLabel->setText(tr("Import user presets from the previous version."));
    emit setBackgroundColor(kCustomMatteColorKey, preferences.CustomMatteColor());
    emit setBackgroundColor(kCheckerboardColor1Key, preferences.PreviewCheckerboardColor1());
    emit setBackgroundColor(kCheckerboardColor2Key, preferences.PreviewCheckerboardColor2());
    // An index the list does not have leaves the box without a selection (-1), which UpdateUI
    // turns into Grid.
    m_styleList->setCurrentIndex(preferences.PreviewMatte());
    m_gridSize->SetIntValue(preferences.PreviewCheckerboardSize());
    // The preference is a number; any value above zero ticks the box.
    m_outputInNewLayer->setChecked(preferences.OutputOnNewLayer() > 0);
    QSettings& store = preferences.Store();
    // beginGroup and endGroup must stay paired: a group left open would be put in front of keys
    // used later on this store.
    store.beginGroup(QLatin1String(Pref::kFilterDialogGroup));
    LoadExtraSettings(store);
    store.endGroup();
}

void PreferencesDialog::OnOk() {
    {
        Preferences preferences;
        preferences.SetFavorSpeedFactor(m_speedSlider->value());
        preferences.SetJpegCompressionLevel(m_jpegSlider->value());
        preferences.SetAllowNetworkConnection(m_checkForMessages->isChecked());
        preferences.SetUseProgressivePreview(FilterShortName(), m_progressivePreview->isChecked());
        preferences.SetCustomMatteColor(m_customColor->CurrentColor().ToString());
        preferences.SetPreviewCheckerboardColor1(m_color1->CurrentColor().ToString());
        preferences.SetPreviewCheckerboardColor2(m_color2->CurrentColor().ToString());
        preferences.SetPreviewMatte(m_styleList->currentIndex());
        // The box holds whole numbers only; a value not yet committed is bounded here.
        bool ok = false;
        // Reads the text rather than the control's value, so digits typed just before OK count as
        // well.
        const int size = m_gridSize->text().toInt(&ok);
        // "50" is stored as 30, "1" as 2, and an empty or unreadable text as 8.
        preferences.SetPreviewCheckerboardSize(
            std::clamp(ok ? size : kDefaultGridSize, kMinGridSize, kMaxGridSize));
        preferences.SetOutputOnNewLayer(m_outputInNewLayer->isChecked());
        const bool participate = m_participate->isChecked();
        // With no answer stored and the box unticked, nothing is written, so the consent question
        // stays open. A tick stores true; an unticked box over a stored answer stores false and
        // has the reporter delete its files and stop.
        if (preferences.AnalyticsEnabled().has_value() || participate) {
            preferences.SetAnalyticsEnabled(participate);
            if (!participate) {
                Analytics::Instance()->DiscardPendingReports();
            }
        }
        preferences.SetTooltipsEnabled(m_hoverHelp->isChecked());
        preferences.SetUnsavedWarningEnabled(m_unsavedWarning->isChecked());
        QSettings& store = preferences.Store();
        store.beginGroup(QLatin1String(Pref::kFilterDialogGroup));
        SaveExtraSettings(store);
        store.endGroup();
        // Comes before accept(), so that code reacting to the closed dialog finds the new values.
        preferences.Sync();
    }
    accept();
}

void PreferencesDialog::FillBackgroundStyleImages(QComboBox* list) {
    // Null stands for the dialog's own style list; a caller may pass another list that has the
    // same order of entries.
    if (list == nullptr) {
        list = m_styleList;
    }
    list->setIconSize(QSize(kStyleIconSize, kStyleIconSize));
    // Taken from the controls, not from the preferences, so the icons show colours that are not
    // saved yet.
    const QColor color1 = m_color1->CurrentColor().ToQColor<QColor>();
    const QColor color2 = m_color2->CurrentColor().ToQColor<QColor>();

    QImage grid = FrameIcon(color1);
    {
        // The inner scope ends the painter before the image is copied into the array below. Its
        // two 10 x 10 squares, at pixels 2 to 11 and 12 to 21, leave the first colour in the other
        // two corners, which makes the checkerboard.
        QPainter painter(&grid);
        painter.fillRect(2, 2, 10, 10, color2);
        painter.fillRect(12, 12, 10, 10, color2);
    }
    // One icon for each style in list order, then a fifth in the custom matte colour. The count
    // test below skips it for the dialog's own four entries; a list with a fifth entry receives
    // it.
    const QImage icons[] = {grid, FrameIcon(Qt::black), FrameIcon(QColor(Qt::gray)),
                            FrameIcon(Qt::white),
                            FrameIcon(m_customColor->CurrentColor().ToQColor<QColor>())};
    for (int index = 0; index < static_cast<int>(std::size(icons)); ++index) {
        if (index < list->count()) {
            list->setItemIcon(index, QIcon(QPixmap::fromImage(icons[index])));
        }
    }
}

void PreferencesDialog::FillBackgroundStyleImages() {
    FillBackgroundStyleImages(nullptr);
}

void PreferencesDialog::UpdateUI() {
    FillBackgroundStyleImages();
    if (m_styleList->currentIndex() == -1) {
        // Selecting an entry emits currentIndexChanged, which is connected to this very method;
        // the blocker prevents the nested call.
        const QSignalBlocker blocker(m_styleList);
        m_styleList->setCurrentIndex(0);
    }
    // The two colours and the square size matter only for Grid, the entry at index 0.
    m_checkerboardGroup->setEnabled(m_styleList->currentIndex() == 0);
}

void PreferencesDialog::ResetCheckerboardToDefaults() {
    // Resets the controls alone: the preferences change when OK is pressed, and Cancel still drops
    // the reset. The style and the custom matte colour keep their values.
    emit setBackgroundColor(kCheckerboardColor1Key, QString::fromLatin1(kDefaultColor1));
    emit setBackgroundColor(kCheckerboardColor2Key, QString::fromLatin1(kDefaultColor2));
    m_gridSize->SetIntValue(kDefaultGridSize);
    UpdateUI();
}
