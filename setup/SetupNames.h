#pragma once
// The fixed names and key-store paths the installer and uninstaller build on, in one record.
// Key paths use "\" between levels, as every key of the key store does. Only 64-bit builds
// exist; the "32-bit" names are those of the one build and equal the 64-bit ones here.

#include <string>

namespace setup {

struct SetupNames {
    SetupNames();

    std::string makerName;         // "Velmora"
    std::string productName;       // "Emulsor 5"
    std::string productNameCopy;   // "Emulsor 5"
    std::string program32Name;     // the application file: "emulsor"
    std::string program64Name;     // the application file: "emulsor"
    std::string plugin32Name;      // the filter plug-in file: "hostfilter.so"
    std::string plugin64Name;      // the filter plug-in file: "hostfilter.so"
    std::string productKey;        // "Software\Velmora\Emulsor 5"
    std::string installationKey;   // productKey + "\installation"
    std::string hostsKey;          // installationKey + "\hosts"
    std::string editorKey;         // "SOFTWARE\Adobe\Photoshop"
    std::string lighterEditorKey;  // "SOFTWARE\Adobe\Photoshop Elements"
    std::string idFileName;        // "entityresolver.guid"
    std::string serverPathValue;   // "ServerPath"
};

}  // namespace setup
