#pragma once
// Typed reads of single keys of a ParameterSet, shared by the editor window and the film
// kernels. A read never fails: a missing key or a value that does not convert gives the
// fallback (0, false, the empty text or map). Numbers that are not finite count as not
// converting, since as integers they are undefined.

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cmath>
#include <type_traits>

#include "model/ParameterSet.h"

namespace param_detail {

inline bool IsNonFinite(const QVariant& value) {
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

}  // namespace param_detail

// The value under `key` as a T: unchanged when it is one, converted when it converts, else
// `fallback`.
template <typename T>
T ConvertedParameter(const ParameterSet& set, int key, T fallback) {
    const auto it = set.constFind(key);
    if (it == set.constEnd()) {
        return fallback;
    }
    const QVariant& value = *it;
    if constexpr (std::is_arithmetic_v<T>) {
        if (param_detail::IsNonFinite(value)) {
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

inline QString ParamString(const ParameterSet& set, int key) {
    return ConvertedParameter<QString>(set, key, QString());
}

inline bool ParamBool(const ParameterSet& set, int key) {
    return ConvertedParameter<bool>(set, key, false);
}

inline QVariantMap ParamMap(const ParameterSet& set, int key) {
    return ConvertedParameter<QVariantMap>(set, key, QVariantMap());
}
