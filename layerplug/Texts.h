#pragma once
// The plug-in's texts, the registry keys it shares with the filter plug-in, the UTF
// conversions and its message box. The product's identity is stamped in by the build
// (LAYERPLUG_* definitions). No Qt; nothing here raises.

#include <cstdint>
#include <string>
#include <vector>

namespace layerplug {

// Kinds: 0 the title of every box, 1 the history step's name, 2 a new layer cannot be made,
// 3 a second copy is loaded, 4 run directly. English, or Japanese under a Japanese locale;
// "<Unknown string>" for any other kind.
std::string LoadLayvanceText(int kind);

// The maker's token that begins the string id of every filter event of the maker ("Velmora").
std::string MakerToken();
// The plug-in's own event, also the scope of its scripting terminology ("Emulsor 5 Layvance").
std::string LayvanceEventName();
// Descriptor-registry keys.
std::string FilterEventKey();  // a copy of this plug-in is loaded
std::string LimitedHostKey();  // the editor is a limited edition
std::string ReplayFlagKey();   // the filter run being played is this plug-in's replay

// UTF-8 to 16-bit units ending with a terminating zero; empty when the text is not UTF-8.
std::vector<uint16_t> Utf8ToUtf16(const std::string& text);
// Zero-terminated 16-bit units to UTF-8; empty when they are not UTF-16.
std::string Utf16ToUtf8(const uint16_t* units);
// Zero-terminated wide text to UTF-8; empty when it holds no valid characters.
std::string WideToUtf8(const wchar_t* text);

// A modal box with only an OK button over the window that has the focus, or a line on
// standard error without a display.
void ShowErrorBox(const std::string& title, const std::string& text);
// A box of this plug-in: text 0 as the title.
void ShowLayvanceBox(const std::string& text);

}  // namespace layerplug
