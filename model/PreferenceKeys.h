#pragma once
// The preference keys are defined once, below the model layer.
#include "app/shell/PreferenceKeys.h"
