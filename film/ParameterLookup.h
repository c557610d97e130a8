#pragma once
// Typed reads of a ParameterSet for the film stages and their kernels. Each finds the key; the
// stored value is returned when it already has the asked type, else it is converted by QVariant's
// conversion. A missing key or a failed conversion gives 0, 0.0, false or the empty text. The set
// is never written; safe on any thread for a set nobody changes.

#include <QString>
#include <QVariant>

#include "model/ParameterSet.h"

QVariant GetParameter(const ParameterSet& set, int key);
int GetIntParameter(const ParameterSet& set, int key);
double GetDoubleParameter(const ParameterSet& set, int key);
bool GetBoolParameter(const ParameterSet& set, int key);
QString GetStringParameter(const ParameterSet& set, int key);
