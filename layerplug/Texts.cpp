/*
 * Supplies the plug-in's messages and registry key names, and converts text between UTF-8, UTF-16
 * and wide characters. LoadLayvanceText maps a small kind number to a table id, and LoadTableText
 * then picks the language. The conversions are strict: Utf8ToUtf16 and WideToUtf8 drop the whole
 * text at the first invalid character instead of replacing it.
 */
#include "layerplug/Texts.h"

#include "pluginui/UiLanguage.h"
#include "pluginui/Utf16.h"

#include <cstdlib>
#include <cstring>

namespace layerplug {
namespace {

const std::string kMaker = LAYERPLUG_MAKER;
const std::string kProductVersion = LAYERPLUG_PRODUCT " " LAYERPLUG_MAJOR;

// The library's string table, English and Japanese under the same ids; 105 has no Japanese
// text of its own.
struct TableText {
    int id;
    std::string english;
    std::string japanese;
};

const std::vector<TableText>& StringTable() {
    static const std::vector<TableText> table = {
        {103,
         "Unable to create a new layer.  If you are working with a 32-bit image in Photoshop "
         "CS2, there is no support for 32-bit layers.  The 'Create Output in New Layer' check "
         "box should be turned off in this situation.",
         "新しいレイヤーを作成できません。Photoshop CS2 で 32 bit "
         "画像を編集している場合、32 bit レイヤーはサポートされていません。この場合は "
         "[新規レイヤーに出力を作成] チェックボックスをオフにしてください。"},
        {104,
         "Error loading the " + kMaker +
             " Layvance module.  There is already a copy of "
             "Layvance loaded.  Please check your plug-in folders for multiple copies of '" +
             kMaker + " Layvance' and remove the oldest one.",
         kMaker +
             " Layvance モジュールの読み込み中にエラーが発生しました。Layvance "
             "のコピーが既に読み込まれています。プラグイン フォルダーに '" +
             kMaker + " Layvance' の複数のコピーがないか確認し、古いものを削除してください。"},
        {105,
         "This automation plug-in provides support for " + kMaker +
             " filter plug-ins. It is not meant to be run directly.",
         "This automation plug-in provides support for " + kMaker +
             " filter plug-ins. It is not meant to be run directly."},
        {106, "Apply Filter in New Layer", "新規レイヤーにフィルターを適用"},
    };
    return table;
}

using pluginui::JapaneseUi;

// The language is asked for on each call, and an unknown id gives an empty string, which
// LoadLayvanceText replaces.
std::string LoadTableText(int id) {
    for (const TableText& entry : StringTable()) {
        if (entry.id == id) {
            return JapaneseUi() ? entry.japanese : entry.english;
        }
    }
    return {};
}

}  // namespace

// Kind 0 is the product name and bypasses the table; kinds 1 to 4 give ids 106, 103, 104 and 105.
// The first array element only keeps the positions aligned.
std::string LoadLayvanceText(int kind) {
    static const int kIds[] = {0, 106, 103, 104, 105};
    if (kind == 0) {
        return kProductVersion + " Layvance";
    }
    if (kind < 1 || kind > 4) {
        return "<Unknown string>";
    }
    const std::string text = LoadTableText(kIds[kind]);
    return text.empty() ? "<Unknown string>" : text;
}

std::string MakerToken() {
    return kMaker;
}
std::string LayvanceEventName() {
    return kProductVersion + " Layvance";
}
// Contains the product version, so builds of different versions use different keys.
std::string FilterEventKey() {
    return "13EA872F-9089-" + kProductVersion + "-4cda-B2A0-C3E62A4EF52B";
}
std::string LimitedHostKey() {
    return "1111a5ef-2c42-4cd0-80fa-c15fbb04551b";
}
// OnEvent registers and erases the flag under this name, so both calls must get the same text.
std::string ReplayFlagKey() {
    return "Running from " + kProductVersion + " Layvance";
}

// Returns zero-terminated units, or an empty vector for malformed input. Empty input gives a
// single zero unit, so callers can tell the two apart.
std::vector<uint16_t> Utf8ToUtf16(const std::string& text) {
    std::vector<uint16_t> units;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = p[i];
        int extra = 0;
        uint32_t c = 0;
        // Leads 0xC0 and 0xC1 could only start over-long forms, and those above 0xF4 would pass
        // U+10FFFF, so they fall through to the failure.
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07;
        } else {
            return {};
        }
        // Refuses a sequence cut off by the end: E3 81 at offset 0 needs two more bytes, and 0 + 2
        // >= 2.
        if (i + static_cast<std::size_t>(extra) >= n && extra > 0) {
            return {};
        }
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = p[i + static_cast<std::size_t>(k)];
            if ((next & 0xC0) != 0x80) {
                return {};
            }
            // Each following byte adds six bits: E6 96 B0 goes from 6 to 0x196 to 0x65B0.
            c = (c << 6) | (next & 0x3F);
        }
        // Over-long forms and surrogates are not UTF-8.
        static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, so it is refused.
        if (c < kSmallest[extra] || !pluginui::IsUnicodeScalar(c)) {
            return {};
        }
        // Characters beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, giving 0xD83D
        // and 0xDE00.
        if (c >= 0x10000) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(c));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    units.push_back(0);
    return units;
}

// The units must end with a zero, as the count runs until it finds one; null gives an empty
// string.
std::string Utf16ToUtf8(const uint16_t* units) {
    if (units == nullptr) {
        return {};
    }
    std::size_t count = 0;
    while (units[count] != 0) {
        ++count;
    }
    return pluginui::Utf16ToUtf8(units, count);
}

// Takes each wchar_t as a whole code point, which fits platforms where it is 32 bits wide; a
// surrogate value empties the result.
std::string WideToUtf8(const wchar_t* text) {
    std::string out;
    if (text == nullptr) {
        return out;
    }
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        const auto c = static_cast<uint32_t>(*p);
        if (!pluginui::IsUnicodeScalar(c)) {
            return {};
        }
        pluginui::AppendUtf8(out, c);
    }
    return out;
}

void ShowLayvanceBox(const std::string& text) {
    ShowErrorBox(LoadLayvanceText(0), text);
}

}  // namespace layerplug
