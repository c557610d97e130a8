/*
 * Ties the filter, the current parameter set and the image source together for the rest of the
 * program. CreateGeneralFilter publishes the context in g_instance, installs the colour and name
 * hooks, then makes the filter and fills in its defaults; the destructor undoes the hooks.
 * Settings read by name or passed in end in ApplyHostParameters, which merges them into the
 * current set and passes the identity entries on to the filter. HostColorConvert and
 * SettingToXmlString reach the context through Instance().
 */
#include "model/GeneralFilter.h"

#include <QMetaType>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <stdexcept>

#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/ParameterRegistry.h"
#include "model/PresetNaming.h"
#include "model/SettingFile.h"
#include "model/SettingNames.h"
#include "model/SettingsFolders.h"
#include "system/ProductInfo.h"

namespace {

GeneralFilter* g_instance = nullptr;
// Atomic because the threads it counts may call at the same time; relaxed order is enough, as the
// count guards no other data.
std::atomic<int> g_foreignThreadCalls{0};

const ParameterSet* CurrentParametersOfContext() {
    return g_instance ? &g_instance->CurrentParameters() : nullptr;
}

}  // namespace

QVariantMap ParseFlatMap(const QString& text) {
    const QStringList parts =
        text.split(QStringLiteral(" -=- "), Qt::KeepEmptyParts, Qt::CaseSensitive);
    QVariantMap map;
    // Steps by whole triples: "a -=- int -=- 5 -=- b" splits into four parts, so i = 0 stores a
    // and i = 3 fails the test, which drops b. The split keeps empty parts, or an empty value
    // would shift the triples after it.
    for (qsizetype i = 0; i + 2 < parts.size(); i += 3) {
        QVariant value(parts.at(i + 2));
        const QMetaType type = QMetaType::fromName(parts.at(i + 1).toUtf8());
        if (type.isValid()) {
            // The text "5" under int becomes the number 5; a text that cannot convert leaves an
            // empty value of that type.
            value.convert(type);
        }
        map.insert(parts.at(i), value);
    }
    return map;
}

QString SettingFileName(const QString& category, const QString& name) {
    const QString plain = category.isEmpty()
                              ? name + QLatin1String(".f1s")
                              : category + QLatin1String("__") + name + QLatin1String(".f1s");
    return EscapeFileName(plain);
}

// m_filter stays empty until CreateGeneralFilter sets it. The creating thread becomes the object's
// thread, which Instance() compares callers against.
GeneralFilter::GeneralFilter(IHostAdapter* hostAdapter)
    : QObject(nullptr), m_currentParameters(EmptySettingsRecord()), m_hostAdapter(hostAdapter) {}

// Only the context held in g_instance undoes the hooks; one that a later context has replaced
// leaves the later one's hooks in place.
GeneralFilter::~GeneralFilter() {
    if (g_instance == this) {
        g_instance = nullptr;
        // Nothing may convert through an image source this context no longer
        // vouches for.
        VLColor::SetColorConverter(m_previousConverter);
        SetCurrentParametersLookup(nullptr);
    }
}

GeneralFilter* GeneralFilter::Instance() {
    GeneralFilter* const context = g_instance;
    if (context != nullptr && QThread::currentThread() != context->thread()) {
        g_foreignThreadCalls.fetch_add(1, std::memory_order_relaxed);
    }
    return context;
}

int GeneralFilter::ForeignThreadCalls() {
    return g_foreignThreadCalls.load(std::memory_order_relaxed);
}

void GeneralFilter::ResetForeignThreadCalls() {
    g_foreignThreadCalls.store(0, std::memory_order_relaxed);
}

bool GeneralFilter::ReadSettingInside(const QString& folder, const QString& relativePath,
                                      ParameterSet& set) const {
    const QString path = ResolveInsideFolder(folder, relativePath);
    if (path.isEmpty()) {
        return false;
    }
    return ReadSettingFile(path, set);
}

VLResult GeneralFilter::ApplyHostParameters(const ParameterSet& set) {
    ParameterSet work = set;
    // The size test matters: with a fifth key the set counts as plain values and no file is read.
    const bool reference = set.size() == 4 && set.contains(Key::SEca) && set.contains(Key::SEus) &&
                           set.contains(Key::SEna);
    if (reference) {
        const bool user = set.value(Key::SEus).toBool();
        const QString folder = user ? UserSettingsFolder() : FactorySettingsFolder();
        const QString relative =
            m_filter->FilterName() + QLatin1Char('/') +
            SettingFileName(set.value(Key::SEca).toString(), set.value(Key::SEna).toString());
        if (!ReadSettingInside(folder, relative, work)) {
            return VLResult::kError;
        }
        // Whatever the file holds under SEus, the caller's flag wins, because it tells which
        // folder the setting was read from.
        work.insert(Key::SEus, user);
    }

    // Taken after the file was merged, so the identity calls below use the mode of the loaded
    // setting; without FiMO it is 0.
    const int mode = work.value(Key::FiMO).toInt();
    const ParameterRegistry& registry = ParameterRegistry::Instance();
    for (auto it = work.cbegin(); it != work.cend(); ++it) {
        const int key = it.key();
        const QVariant& value = it.value();
        if (value.metaType().id() == QMetaType::QString &&
            registry.TypeOf(key) == QMetaType::QVariantMap) {
            m_currentParameters.insert(key, ParseFlatMap(value.toString()));
            continue;
        }
        m_currentParameters.insert(key, value);
        if (key == Key::SEna) {
            m_filter->SetSettingName(value.toString(), mode);
        } else if (key == Key::SEca) {
            m_filter->SetSettingCategory(value.toString(), mode);
        } else if (key == Key::SEmo) {
            m_filter->SetModified(value.toBool(), mode);
        } else if (key == Key::SEus) {
            m_filter->SetUserSetting(value.toBool(), mode);
        }
    }
    return VLResult::kSuccess;
}

QSize GeneralFilter::OutputSize() {
    const PixelRect bounds = m_hostAdapter ? m_hostAdapter->DocumentBounds() : PixelRect();
    return m_filter->OutputSize(2, m_currentParameters, QSize(bounds.Width(), bounds.Height()));
}

VLResult GeneralFilter::ApplySetting(const ParameterSet& set) {
    const VLResult result = ApplyHostParameters(set);
    if (result == VLResult::kSuccess) {
        // Sent after the merge, so a directly connected slot already sees the new values.
        emit newSettingLoaded();
    }
    return result;
}

VLResult GeneralFilter::LoadSettingByName(bool factory, const QString& category,
                                          const QString& name) {
    const QString folder = factory ? FactorySettingsFolder() : UserSettingsFolder();
    const QString relative =
        m_filter->FilterName() + QLatin1Char('/') + SettingFileName(category, name.trimmed());
    ParameterSet set = EmptySettingsRecord();
    if (!ReadSettingInside(folder, relative, set)) {
        return VLResult::kError;
    }
    ApplyHostParameters(set);
    return VLResult::kSuccess;
}

VLResult GeneralFilter::GetParameters(ParameterSet& set) {
    const ParameterSet& current = m_currentParameters;
    // `set` must not be the reference from CurrentParameters(): the clear would empty the source
    // before the loop reads it.
    set.clear();
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (BelongsToSetting(current, it.key())) {
            set.insert(it.key(), it.value());
        }
    }
    return VLResult::kSuccess;
}

VLResult GeneralFilter::LoadSettingFromString(ParameterSet& set, const QString& text) {
    ReadSettingString(text, set);
    return VLResult::kSuccess;
}

QString GeneralFilter::LocalizedProductName() {
    return ProductName();
}

QString GeneralFilter::ProductKey() {
    return QString::fromLatin1(m_filter->ProductKey());
}

QString GeneralFilter::TitleText() {
    return m_filter->TitleText(m_currentParameters);
}

QString GeneralFilter::FactorySettingsFolder() {
    return FactorySettingsRoot();
}

QString GeneralFilter::UserSettingsFolder() {
    return UserSettingsRoot();
}

int GeneralFilter::NewLayerKind() {
    return m_filter->NewLayerKind(m_currentParameters.value(Key::FiMO).toInt(),
                                  m_currentParameters);
}

IGeneralFilter* CreateGeneralFilter(IHostAdapter* hostAdapter, int kind) {
    GeneralFilter* const previousInstance = g_instance;
    GeneralFilter* context = nullptr;
    try {
        context = new GeneralFilter(hostAdapter);
        // The interface and product resource bundles are compiled into the
        // application, which registers them itself.
        g_instance = context;
        // Must follow the assignment to g_instance: the destructor restores the converter only for
        // the context found there, and a throw further down relies on that.
        context->m_previousConverter = VLColor::SetColorConverter(HostColorConvert);
        // Before the filter: its parameter definition names the default
        // setting after the current set.
        SetCurrentParametersLookup(CurrentParametersOfContext);
        context->m_filter = CreateFilter(kind);
        if (!context->m_filter) {
            // Joins the catch below, so an unknown kind is rolled back like an allocation failure.
            throw std::invalid_argument("no filter of this kind");
        }
        context->m_filter->FillDefaultParameters(context->m_currentParameters);
        return context;
    } catch (...) {
        // g_instance must still be this context here, or the destructor would skip the restore;
        // the old pointer therefore goes back afterwards.
        delete context;  // restores the conversion and the names lookup
        g_instance = previousInstance;
        // The destructor cleared the lookup, which the earlier context still needs.
        if (previousInstance) {
            SetCurrentParametersLookup(CurrentParametersOfContext);
        }
        return nullptr;
    }
}

void DestroyGeneralFilter(IGeneralFilter* filter) {
    // The interface's destructor is protected and not virtual, so the cast finds the complete
    // object first.
    delete dynamic_cast<GeneralFilter*>(filter);
}

void HostColorConvert(int sourceMode, const std::int16_t* source, int targetMode,
                      std::int16_t* target) {
    GeneralFilter* const context = GeneralFilter::Instance();
    IHostAdapter* const host = context ? context->HostAdapter() : nullptr;
    if (!host) {
        return;
    }
    HostColor in{};
    HostColor out{};
    for (int i = 0; i < 4; ++i) {
        in[i] = static_cast<std::uint16_t>(source[i]);
        // ConvertColor leaves `out` untouched for a pair it cannot convert; starting from the
        // target, the copy back then returns the target's own values. A channel of -1 goes in as
        // 65535 and comes back as -1.
        out[i] = static_cast<std::uint16_t>(target[i]);
    }
    host->ConvertColor(sourceMode, in, targetMode, out);
    for (int i = 0; i < 4; ++i) {
        target[i] = static_cast<std::int16_t>(out[i]);
    }
}

bool SettingToXmlString(const ParameterSet& set, QString& text) {
    const GeneralFilter* const context = GeneralFilter::Instance();
    const std::shared_ptr<Filter> filter = context ? context->GetFilter() : nullptr;
    return SettingToXmlString(set, text, filter ? filter->FilterName() : QString());
}
