#pragma once
// Who started the standalone program: the user (host kind 1) or another
// installed program such as a photo manager that uses it as its external
// editor (host kind 2). Decided once from the parent process.
//
// On this platform the parent is found through /proc; the "program folders"
// where other installed programs live are ProgramFolders() ("/opt"), and a
// folder the system does not name never matches. The parent's version comes
// from the version note of its executable (platform/VersionNote.h); without
// one the name-and-version text stays empty. Nothing here fails visibly.

#include <QString>
#include <QStringList>

#include "platform/VersionNote.h"

// The file of a process's image as a usable path: the path itself when it is
// absolute (a " (deleted)" mark of a replaced executable removed); empty for
// null or anything else.
QString DevicePathToDosPath(const char* devicePath);

// Sets hostKind (1 or 2) and hostNameAndVersion from the parent process;
// leaves them as they are when the parent cannot be examined.
void DetectHostProcess(int& hostKind, QString& hostNameAndVersion);

// The folders of other installed programs.
QStringList ProgramFolders();

// The host kind for a parent's path: 2 when it contains "lightroom.exe"
// (case-sensitive) or lies in one of the folders (case-insensitive, an empty
// folder never matches), back to 1 when it contains "msvsmon.exe" or
// "devenv.exe" (a development environment counts as the user).
int HostKindForParent(const QString& parentPath, const QStringList& programFolders);

// The name-and-version text of a parent: its file's base name (up to the
// first dot), "LR" when that holds "lightroom" in any letter case, a blank,
// and the major and minor file version joined by a point.
QString HostNameAndVersionText(const QString& parentPath, const platform::FixedVersionBlock& block);
