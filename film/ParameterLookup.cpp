#include "film/ParameterLookup.h"

#include <cmath>
#include <type_traits>

namespace {

bool IsNonFinite(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Double:
            return !std::isfinite(value.toDouble());
        case QMetaType::Float:
            return !std::isfinite(value.toFloat());
        case QMetaType::QString: {
            bool ok = false;
            const double number = value.toString().toDouble(&ok);
            return ok && !std::isfinite(number);
        }
        default:
            return false;
    }
}

template <typename T>
T Converted(const ParameterSet& set, int key, T fallback) {
    const auto it = set.constFind(key);
    if (it == set.constEnd()) {
        return fallback;
    }
    const QVariant& value = *it;
    if constexpr (std::is_arithmetic_v<T>) {
        // Infinities and NaN count as failed conversions: as ints they are undefined.
        if (IsNonFinite(value)) {
            return fallback;
        }
    }
    if (value.metaType() == QMetaType::fromType<T>()) {
        return value.value<T>();
    }
    if (!value.canConvert<T>()) {
        return fallback;
    }
    QVariant copy = value;
    if (!copy.convert(QMetaType::fromType<T>())) {
        return fallback;
    }
    return copy.value<T>();
}

}  // namespace

QVariant GetParameter(const ParameterSet& set, int key) {
    return set.value(key);
}

int GetIntParameter(const ParameterSet& set, int key) {
    return Converted<int>(set, key, 0);
}

double GetDoubleParameter(const ParameterSet& set, int key) {
    return Converted<double>(set, key, 0.0);
}

bool GetBoolParameter(const ParameterSet& set, int key) {
    return Converted<bool>(set, key, false);
}

QString GetStringParameter(const ParameterSet& set, int key) {
    return Converted<QString>(set, key, QString());
}
