#include "model/Filter.h"

#include <QCoreApplication>
#include <QMetaType>

#include "model/EmulsorFilter.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/SettingNames.h"
#include "system/ProductInfo.h"

Filter::Filter() : m_params(EmptySettingsRecord()) {}

Filter::~Filter() = default;

bool Filter::ShowsCmykValues() const {
    return true;
}

ParameterSet& Filter::Params(int /*mode*/) {
    return m_params;
}

void Filter::SetSettingCategory(const QString& /*category*/, int /*mode*/) {}

void Filter::SetSettingName(const QString& /*name*/, int /*mode*/) {}

void Filter::SetModified(bool /*modified*/, int /*mode*/) {}

void Filter::SetUserSetting(bool /*user*/, int /*mode*/) {}

QString Filter::SettingCategory(int /*mode*/) {
    return QString();
}

QString Filter::SettingName(int /*mode*/) {
    return QString();
}

bool Filter::IsModified(int /*mode*/) {
    return false;
}

bool Filter::IsUserSetting(int /*mode*/) {
    return false;
}

int Filter::InitialZoomMode() const {
    return 3;
}

int Filter::NewLayerKind(int /*mode*/, const ParameterSet& /*set*/) const {
    return 0;
}

bool Filter::UsesCommonOutputIntensity() const {
    return false;
}

void Filter::FillDefaultParameters(ParameterSet& set) const {
    const auto& definitions = ParameterRegistry::Instance().Definitions();
    for (auto it = definitions.cbegin(); it != definitions.cend(); ++it) {
        set.insert(it.key(), it->defaultValue);
    }
}

PixelRect Filter::OutputRect(const PixelRect& area, const PixelRect& /*imageBounds*/,
                             double /*inverseZoom*/, const ParameterSet& /*set*/) const {
    return area;
}

bool Filter::NeedsWholeImage() const {
    return false;
}

QSize Filter::OutputSize(int /*purpose*/, const ParameterSet& /*set*/, QSize inputSize) const {
    return inputSize;
}

QString Filter::TitleText(const ParameterSet& set) {
    int mode = -1;
    const auto fimo = set.constFind(Key::FiMO);
    if (fimo != set.cend()) {
        mode = fimo->toInt();  // 0 when it does not convert
    }
    QString name;
    bool modified = false;
    if (mode == -1) {
        name = set.value(Key::SEna).toString();
        modified = set.value(Key::SEmo).toBool();
    } else {
        name = SettingName(mode);
        modified = IsModified(mode);
    }
    QString title = QStringLiteral("%1 - %2").arg(ProductNameWithVersion(), name);
    if (modified) {
        title += QCoreApplication::translate("QObject", " (modified)");
    }
    return title;
}

std::shared_ptr<RenderPipeline<unsigned char>> Filter::Pipeline8() {
    return nullptr;
}

std::shared_ptr<RenderPipeline<unsigned short>> Filter::Pipeline16() {
    return nullptr;
}

QString Filter::LastModeName(int /*mode*/) const {
    return FilterName();
}

QStringList Filter::CompatibleFilterNames() const {
    return {FilterName()};
}

QStringList Filter::SettingCategories() const {
    return {};
}

bool Filter::HasInPreviewTool() const {
    return false;
}

QString Filter::ModeName(int /*mode*/) const {
    return QString();
}

void Filter::KeepParametersOfMode(ParameterSet& set) const {
    const auto fimo = set.constFind(Key::FiMO);
    if (fimo == set.cend()) {
        return;
    }
    const int mode = fimo->toInt();
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    ParameterSet kept = EmptySettingsRecord();
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        const int key = it.key();
        const bool forced = key == Key::SEna || key == Key::SEca || key == Key::SEmo ||
                            key == Key::SEus || key == Key::SEde;
        if (forced || registry.IsInCategory(key, mode)) {
            kept.insert(key, it.value());
        }
    }
    set = kept;
}

void Filter::DefineCommonParameters() {
    ParameterRegistry& registry = ParameterRegistry::Instance();
    const int Bool = QMetaType::Bool;
    const int Int = QMetaType::Int;
    const int Text = QMetaType::QString;
    const int LocaleMap = QMetaType::QVariantMap;

    if (NewLayerKind(0, EmptySettingsRecord()) != 0) {
        registry.Register(Key::NLnl, Int, 1, QStringLiteral("Create New Layer"), 0, false);
    }
    if (UsesCommonOutputIntensity()) {
        registry.Register(Key::Intn, Int, 100, QStringLiteral("Output Intensity"), Code::FMAF,
                          true);
    }
    registry.Register(Key::VLsf, Bool, false, QStringLiteral("Suppress final rendering"), 0, false);
    registry.Register(Key::SEna, Text, CurrentSettingBaseName(), QStringLiteral("Setting Name"), 0,
                      false);
    registry.Register(Key::SEca, Text, NeutralSettingName(), QStringLiteral("Setting Category"), 0,
                      false);
    registry.Register(Key::SEde, Text, QString(), QStringLiteral("Setting Description"), 0, false);
    registry.Register(Key::SEus, Bool, false, QStringLiteral("Is a User Setting"), 0, true);
    registry.Register(Key::SEmo, Bool, false, QStringLiteral("Setting has been modified"), 0, true);
    registry.Register(Key::SEls, LocaleMap, QVariantMap(),
                      QStringLiteral("Multi-language Setting Name"), 0, false);
    registry.Register(Key::SElc, LocaleMap, QVariantMap(),
                      QStringLiteral("Multi-language Category Name"), 0, false);
    registry.Register(Key::SEld, LocaleMap, QVariantMap(),
                      QStringLiteral("Multi-language Description"), 0, false);
    registry.Register(Key::RndS, Int, 1, QStringLiteral("Random Seed"), 0, true);
}

std::shared_ptr<Filter> CreateFilter(int kind) {
    std::shared_ptr<Filter> filter;
    if (kind == 0) {
        filter = std::make_shared<EmulsorFilter>();
    }
    if (!filter) {
        return filter;
    }
    filter->m_kind = kind;
    filter->DefineParameters();
    return filter;
}
