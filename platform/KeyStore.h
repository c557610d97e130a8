#pragma once
// The file-backed key store that stands in for the machine-wide and per-user registry of every
// deliverable. No Qt.
//
// Roots: the machine root is $EMULSOR_MACHINE_CONFIG, or /etc/xdg/Velmora when that is unset
// or empty; the user root is $XDG_CONFIG_HOME/Velmora/keys (default ~/.config/Velmora/keys).
// The native (64-bit) view lies in "<root>/native", the 32-bit view in "<root>/wow32".
//
// Format: a key such as "Software\Velmora\Emulsor 5" is the folder <view>/Software/Velmora/
// Emulsor 5; its values are in the file "values" inside it, UTF-8, one value a line as
// "name=text". In names and texts a backslash escapes itself ("\\"), a line feed ("\n") and,
// in names, "=" ("\="). Values are strings only. A key part that is empty, "." or "..", or that
// holds "/", is refused, so no key reaches outside its root.
//
// Errors: readers answer false; writers answer false and leave the old file as it was (the new
// one is written beside it and renamed over it).

#include <optional>
#include <string>

namespace platform {

enum class KeyRoot { kMachine, kUser };
enum class KeyView { kNative, kWow32 };

std::string KeyStoreRoot(KeyRoot root);

// The value `name` of `key`; nothing when the key, the value or the file is missing.
std::optional<std::string> ReadKeyValue(KeyRoot root, const std::string& key,
                                        const std::string& name, KeyView view = KeyView::kNative);

// Sets `name` of `key` to `value`, creating the key's folders.
bool WriteKeyValue(KeyRoot root, const std::string& key, const std::string& name,
                   const std::string& value, KeyView view = KeyView::kNative);

}  // namespace platform
