#include "film/ParameterLookup.h"

#include <QMetaType>

QVariant GetParameter(const ParameterSet& set, int key) {
    const auto it = set.constFind(key);
    return it == set.cend() ? QVariant() : it.value();
}

int GetIntParameter(const ParameterSet& set, int key) {
    const QVariant value = GetParameter(set, key);
    if (value.typeId() == QMetaType::Int) {
        return value.toInt();
    }
    bool ok = false;
    const int converted = value.toInt(&ok);
    return ok ? converted : 0;
}

double GetDoubleParameter(const ParameterSet& set, int key) {
    const QVariant value = GetParameter(set, key);
    if (value.typeId() == QMetaType::Double) {
        return value.toDouble();
    }
    bool ok = false;
    const double converted = value.toDouble(&ok);
    return ok ? converted : 0.0;
}

bool GetBoolParameter(const ParameterSet& set, int key) {
    const QVariant value = GetParameter(set, key);
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (!value.isValid() || !value.canConvert<bool>()) {
        return false;
    }
    return value.toBool();
}

QString GetStringParameter(const ParameterSet& set, int key) {
    const QVariant value = GetParameter(set, key);
    if (value.typeId() == QMetaType::QString) {
        return value.toString();
    }
    if (!value.isValid() || !value.canConvert<QString>()) {
        return QString();
    }
    return value.toString();
}
