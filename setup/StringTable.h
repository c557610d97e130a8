#pragma once
// The setup programs' texts by number, in English and Japanese, compiled in. The language is
// the user's interface language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG: the first that is set);
// Japanese when it begins with "ja", else English.

#include <string>

namespace setup {

// Text numbers of the archive reader's messages (ours; the installer's own texts keep the
// numbers the pages use).
enum ArchiveTextId : int {
    kTextZipCorrupt = 901,
    kTextCreateFailed = 902,
    kTextWriteFailed = 903,
    kTextReadFailed = 904,
    kTextNoMemory = 905,
    kTextNotInZip = 906,
    kTextNameOutside = 907,
};

// Text numbers of the runtime check's messages.
enum RuntimeTextId : int {
    kTextRuntimeTimedOut = 908,
    kTextRuntimeFailed = 909,
    kTextRuntimeNotStarted = 910,
    kTextRuntimeLibraryMissing = 911,
};

// Text numbers of the installer's own messages beyond its pages.
enum InstallerTextId : int {
    kTextSetupAlreadyRunning = 920,
};

// Text numbers of the messages of a step below the roots (RootedFiles.h).
enum RootedTextId : int {
    kTextLinkInTheWay = 940,
    kTextOutsideTheRoots = 941,
};

// The language the system picks for resources and texts: kLanguageJapanese or
// kLanguageEnglish.
int UserResourceLanguage();

// The text `id` in `language`; an id missing from the Japanese table falls back to English.
// Empty when the id is unknown.
std::string StringInLanguage(int id, int language);

}  // namespace setup
