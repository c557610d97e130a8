#include "film/ParameterLookup.h"

namespace {

template <typename T>
T Converted(const ParameterSet& set, int key, T fallback) {
    const auto it = set.constFind(key);
    if (it == set.constEnd()) {
        return fallback;
    }
    const QVariant& value = *it;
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
