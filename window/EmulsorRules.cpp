// The product window's control rules, the grain switch and the per-image texture pick.
#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>

#include "controls/CheckboxControl.h"
#include "controls/SliderControl.h"
#include "controls/SplitToning.h"
#include "controls/TextureBrowser.h"
#include "controls/ToneCurveControl.h"
#include "controls/VLRollUpControl.h"
#include "model/GeneralFilter.h"
#include "model/IHostAdapter.h"
#include "model/ParameterKeys.h"
#include "model/SettingNames.h"
#include "resources/EmulsorResources.h"
#include "sectionpresets/PresetGroupbox.h"
#include "system/Preferences.h"
#include "system/UsageValues.h"
#include "window/EmulsorDialog.h"

namespace {

QString CurrentFilterName() {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->GetFilter()->FilterName() : QString();
}

// The current set's value of the key (an invalid variant when absent).
QVariant CurrentValue(int key) {
    GeneralFilter* context = GeneralFilter::Instance();
    return context != nullptr ? context->CurrentParameters().value(key) : QVariant();
}

// The editor takes the current set's curve texts of the channels where it shows another curve.
// The two editors share the curve keys but an edit reaches only the one that made it, so the
// one that comes into view catches up here.
void ShowCurrentCurve(ToneCurveControl* editor) {
    if (editor == nullptr) {
        return;
    }
    ToneCurveRecord shown;
    editor->Curve().ExportPoints(shown);
    const QVector<int> keys = editor->Keys();
    for (int channel = 0; channel < keys.size(); ++channel) {
        const QVariant value = CurrentValue(keys[channel]);
        if (value.isValid() && value.toString() != ToneCurve::FormatChannel(shown, channel)) {
            editor->SetValueWithKey(keys[channel], value);
        }
    }
}

}  // namespace

void EmulsorDialog::EnableControl(int key, bool enabled) {
    if (ParameterControl* control = parameterControls.value(key, nullptr)) {
        control->setEnabled(enabled);
    }
}

void EmulsorDialog::ShowControl(int key, bool shown) {
    if (ParameterControl* control = parameterControls.value(key, nullptr)) {
        control->setVisible(shown);
    }
}

void EmulsorDialog::PushValueToControls(int key, const QVariant& value) {
    // Only the rules: the generic window's echo of a shared key into every control holding it
    // would reset the curve editor that sent it in the middle of a drag.
    UpdateControlStates(key, value);
}

void EmulsorDialog::UpdateControlStates(int key, const QVariant& value) {
    switch (key) {
        case Key::CFfd:
            EnableControl(Key::CFfc, value.toInt() > 0);
            break;
        case Key::CFbo: {
            const bool on = value.toInt() > 0;
            EnableControl(Key::CFbr, on);
            EnableControl(Key::CFlb, on);
            break;
        }
        case Key::CFsa: {
            const bool on = value.toDouble() > 0;
            for (const int dependent : {Key::CFsr, Key::CFst, Key::CFsl}) {
                EnableControl(dependent, on);
            }
            break;
        }
        case Key::CGau: {
            const double strength = CurrentValue(Key::CGst).toDouble();
            const bool automatic = value.toBool();
            EnableControl(Key::CGff, strength > 0 && automatic);
            ShowControl(Key::CGsr, automatic);
            ShowControl(Key::CGsa, !automatic);
            break;
        }
        case Key::CGst: {
            const bool on = value.toDouble() > 0 && ReadDisableGrainSetting();
            for (const int dependent : {Key::CGsh, Key::CGmi, Key::CGhi, Key::CGgo, Key::CGgc,
                                        Key::CGau, Key::CGsr, Key::CGsa}) {
                EnableControl(dependent, on);
            }
            EnableControl(Key::CGff, on && CurrentValue(Key::CGau).toBool());
            break;
        }
        case Key::VGva: {
            const bool on = value.toInt() != 0;
            for (const int dependent :
                 {Key::VGvs, Key::VGrn, Key::VGvf, Key::VGda, Key::VGds, Key::VGce}) {
                EnableControl(dependent, on);
            }
            break;
        }
        case Key::VGda:
            EnableControl(Key::VGds, value.toInt() != 0);
            break;
        case Key::IRho:
            EnableControl(Key::IRhg, value.toInt() != 0);
            break;
        case Key::FiMO:
            ShowControlsForFilmType(value.toInt());
            break;
        default:
            break;
    }
    if (QApplication::focusWidget() == nullptr) {
        setFocus(Qt::TabFocusReason);
    }
}

void EmulsorDialog::ShowControlsForFilmType(int mode) {
    const bool blackAndWhite = mode == Code::m7bw;
    const auto show = [](QWidget* widget, bool shown) {
        if (widget != nullptr) {
            widget->setVisible(shown);
        }
    };
    show(colorConversionSection, blackAndWhite);
    show(saturationSection, !blackAndWhite);
    show(colorToneCurve, !blackAndWhite);
    show(grayToneCurve, blackAndWhite);
    ShowCurrentCurve(blackAndWhite ? grayToneCurve : colorToneCurve);
    show(sharpenBrightnessOnlyBox, !blackAndWhite);
    show(colorVariationSlider, !blackAndWhite);
    if (splitToning != nullptr) {
        splitToning->RebuildImages();
    }
    updateGeometry();
}

bool EmulsorDialog::ReadDisableGrainSetting() {
    return !Preferences().DisableGrain(CurrentFilterName());
}

void EmulsorDialog::BuildGrainHeader(VLRollUpControl* page) {
    grainPage = page;
    auto* button = new QToolButton();
    button->setObjectName(QStringLiteral("RollUpOnOffButton"));
    QIcon icon;
    icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/switched-on.png")), QIcon::Normal,
                   QIcon::On);
    icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/switched-on-hover.png")), QIcon::Active,
                   QIcon::On);
    icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/switched-off.png")), QIcon::Normal,
                   QIcon::Off);
    icon.addPixmap(ResourcePixmap(QStringLiteral(":/icons/switched-off-hover.png")), QIcon::Active,
                   QIcon::Off);
    button->setIcon(icon);
    button->setCheckable(true);
    button->setChecked(ReadDisableGrainSetting());
    button->setToolTip(
        tr("Completely disable the grain feature from all settings (can be re-enabled later)"));
    button->setContentsMargins(0, 0, 0, 0);
    connect(button, &QToolButton::toggled, this, &EmulsorDialog::ClickedDisableGrainBool);
    if (page != nullptr) {
        page->AddToolBarWidget(button);
    }
    // After joining the title bar, whose own icon size the button takes on joining; a tool bar
    // also draws its buttons at its own icon size, so this title bar takes the switch's. The
    // switch is its icon alone: the style's tool-button padding and frame would shrink the icon
    // below its size, and its checked look would box it.
    button->setIconSize(QSize(30, 16));
    if (auto* titleBar = qobject_cast<QToolBar*>(button->parentWidget())) {
        titleBar->setIconSize(button->iconSize());
    }
    button->setFixedSize(QSize(36, 22));
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0px; }"));
}

void EmulsorDialog::UpdateGrainHeader() {
    const bool disabled = !ReadDisableGrainSetting();
    if (grainPage != nullptr) {
        grainPage->SetTitleStyle(disabled);
    }
    QWidget* const grainWidgets[] = {grainSection, grainAmountGroup, grainTypeGroup,
                                     grainSizeGroup};
    for (QWidget* widget : grainWidgets) {
        if (widget != nullptr) {
            widget->setEnabled(!disabled);
        }
    }
}

void EmulsorDialog::ClickedDisableGrain(int disabled) {
    Preferences().SetDisableGrain(CurrentFilterName(), disabled != 0);
    UpdateGrainHeader();
    // The strength rule reads the switch: switched on again, the detail controls follow the
    // strength at once instead of staying disabled until the next strength change.
    UpdateControlStates(Key::CGst, CurrentValue(Key::CGst));
    TriggerRedraw(3);
    UsageCounters()[QStringLiteral("EnableGrainToggled")] += 1;
}

void EmulsorDialog::CopyParametersToFile(const ParameterSet& source, ParameterSet& target,
                                         int imageIndex) {
    target = source;
    IHostAdapter* host = Source();
    if (textureBrowser == nullptr || !textureBrowser->randomPickActive || host == nullptr ||
        imageIndex == host->CurrentFileIndex()) {
        return;
    }
    int key = 0;
    QString text;
    textureBrowser->CurrentTextureSettings(key, text);
    if (key != 0) {
        target.insert(key, text);
    }
}

QString EmulsorDialog::CurrentSettingBaseName() {
    return ::CurrentSettingBaseName();
}

QString EmulsorDialog::NeutralSettingName() {
    return ::NeutralSettingName();
}
