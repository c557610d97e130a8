#pragma once
// What the runs of the built setup share: private roots for every folder and key store it
// writes, and two image editors recorded in the machine key store as their installers record
// them.

#include <sys/types.h>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// The two editors' plug-in folders below the root.
struct RecordedEditors {
    QString editor;
    QString lighter;
};

// Gives `root` the permissions `mode`, makes the programs, shared data, machine key store, XDG
// and home folders below it (and the desktop folder with `desktop`), points `environment` and
// this process at them, and records the two editors.
RecordedEditors MakePrivateRoots(const QTemporaryDir& root, mode_t mode, bool desktop,
                                 QProcessEnvironment& environment);
