#pragma once
// Writes the factory catalogue with the project's setting writer (SaveSettingFile): main
// presets as <root>/Emulsor/<category>__<name>.f1s, section presets as
// <root>/<section folder>/<name>.f1s (file-safe names), texture settings beside their images.
// root is <data>/Velmora/Emulsor 5. False with the reason in error; a failure leaves the files
// written so far in place.

#include <QString>

#include "content/FactoryTables.h"

// Removes the .f1s files the catalogue owns (Emulsor/ and the section folders), so that a
// renamed preset leaves no stale file behind, then writes every setting.
bool WriteFactorySettings(const FactoryTables& tables, const QString& root, QString& error);

// The setting file of one texture. Its texture type (TxMO) is registered as not stored, so the
// setting writer leaves it out; it is added to the written document as one more param.
bool SaveTextureSettingFile(const QString& path, const TextureEntry& texture, QString& error);
