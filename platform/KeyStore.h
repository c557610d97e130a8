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
#include <vector>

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

// The names of the values of `key`, in name order; empty when the key is missing.
std::vector<std::string> ListKeyValueNames(KeyRoot root, const std::string& key,
                                           KeyView view = KeyView::kNative);

// The names of the direct sub-keys of `key`, in name order; empty when the key is missing.
std::vector<std::string> ListSubkeyNames(KeyRoot root, const std::string& key,
                                         KeyView view = KeyView::kNative);

// Removes the value `name` of `key`; true when it is gone (also when it never was there).
bool DeleteKeyValue(KeyRoot root, const std::string& key, const std::string& name,
                    KeyView view = KeyView::kNative);

// Removes the sub-key `subkey` of `key` with everything below it; with an empty `subkey`,
// everything below `key` (its values and sub-keys) while the key itself stays. 0 on success,
// ENOENT when `key` is missing, EINVAL for a name that would leave the root, else an errno
// value. Links inside the store are removed as links, never followed.
int DeleteKeyTree(KeyRoot root, const std::string& key, const std::string& subkey,
                  KeyView view = KeyView::kNative);

}  // namespace platform
