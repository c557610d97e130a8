#pragma once
// System services the lower layers call: data folders, the user-interface
// language and debug output. None of them throws; a service the system cannot
// provide answers with an empty text (or "en-us" for the language).
//
// Folders:
//   all-users data = $EMULSOR_DATA_DIR when set, else the build tree's staged share folder
//                    (<build>/share) for a program run from the build tree, else the
//                    share folder of the prefix the program is installed in (found from the
//                    program's own folder, so any prefix or DESTDIR works), else the share
//                    folder of the configured prefix;
//   per-user data  = the XDG data home (QStandardPaths::GenericDataLocation).
// Paths use forward slashes and carry no trailing slash.

#include <QString>

// The all-users application-data folder; never created here.
QString CommonAppDataPath();

// The per-user application-data folder, created when it is missing.
QString UserAppDataPath();

// The first user-interface language of the default locale (the system locale
// unless the program chose another with QLocale::setDefault), lower case with
// "-" between its parts and without a script part ("de-de", "ja-jp");
// "en-us" when the locale names no language.
QString SystemUiLanguage();

// The tag in lower case with every "_" written "-" ("en_US" -> "en-us").
QString NormalizeLocaleName(const QString& tag);

// The text, converted to ASCII, to the debugger output (platform::DebugOutput:
// standard error when EMULSOR_DEBUG is set). Never fails.
void DebugOutput(const QString& text);
