#pragma once
// Typed reads of a ParameterSet for the film kernels. Kernels never write the
// set; a missing key or a value that does not convert yields an invalid
// variant, 0, 0.0, false or the empty string, never an error.

#include <QString>
#include <QVariant>

#include "model/ParameterSet.h"

QVariant GetParameter(const ParameterSet& set, int key);
int GetIntParameter(const ParameterSet& set, int key);
double GetDoubleParameter(const ParameterSet& set, int key);
bool GetBoolParameter(const ParameterSet& set, int key);
QString GetStringParameter(const ParameterSet& set, int key);
