#pragma once
// Shared set-up of the content tests: they read the factory catalogue that the build staged in
// <build>/share (the target emulsor_factory_content runs before them) and the tables in the
// repository's content/ folder. Preferences go to a temporary folder.

#include <QDir>
#include <QString>

#include "content/FactoryTables.h"

// <build>/share/Velmora/Emulsor 5
QString FactoryRoot();

// The repository's content/ folder.
QString ContentFolder();

// The tables, loaded once.
const FactoryTables& Tables();
