/*
 * Forwards each typed read to the shared parameter readers, handing 0 and 0.0 as fallbacks to the
 * numeric ones, while the plain read returns the stored variant unconverted.
 */
#include "film/ParameterLookup.h"

#include "model/ParamReaders.h"

QVariant GetParameter(const ParameterSet& set, int key) {
    return set.value(key);
}

int GetIntParameter(const ParameterSet& set, int key) {
    return ConvertedParameter<int>(set, key, 0);
}

double GetDoubleParameter(const ParameterSet& set, int key) {
    return ConvertedParameter<double>(set, key, 0.0);
}

bool GetBoolParameter(const ParameterSet& set, int key) {
    return ParamBool(set, key);
}

QString GetStringParameter(const ParameterSet& set, int key) {
    return ParamString(set, key);
}
