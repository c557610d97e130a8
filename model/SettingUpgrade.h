#pragma once
// Settings of the previous major version and the helpers of their upgrade.
//
// The tolerant reader (Filter::ReadSettingXml) acts only on the elements
// "setting", "lang" and "param", wherever they stand, with letter case
// counting. Format version 0 (a missing or non-numeric "vlxml_version") keeps
// the name and category on the setting element itself, for the user-interface
// language. Each fault appends one line, ending in "\n", to the caller's error
// text (which is never cleared); the texts are translated in the context
// "QObject".
//
// Older keys: LLly, the previous version's whole texture-layer list (see
// TextureLayerList::FromLegacyString), and Intn, its output intensity (now
// OvIn). Both are unknown to the registry, so they are never written.

#include <QString>

#include "model/ParameterSet.h"

// Puts text under locale into the locale map of key, adding the map when the
// set lacks it.
void PutLocaleText(ParameterSet& set, int key, const QString& locale, const QString& text);

// The category of a texture file by its name, letter case ignored:
// 0 border (also when nothing matches), 1 dust and scratches, 2 light leak.
int TextureCategoryOf(const QString& fileName);

// The current name of a texture file the previous version named: every ".png"
// removed, "_rgb.jpg" appended, then the renamed stems replaced.
QString TextureFileNameFor(const QString& fileName);
