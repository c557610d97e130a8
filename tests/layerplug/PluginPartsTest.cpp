// The automation plug-in's parts in this process: the error table, the texts, the UTF
// conversions, its resources, its version note and what the library exports.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layerplug/AutomationPlugin.h"
#include "layerplug/Suites.h"
#include "layerplug/Texts.h"
#include "platform/VersionNote.h"
#include "sdk/AutomationPluginSdk.h"

// Most tests here call the plug-in's functions and read its resource bytes directly in the test
// process; one loads the built library to look up its symbols and read its version note. CodeAt
// and Properties take the raw resource bytes apart for the resource tests. The language tests
// change the environment of the whole process, which their fixture resets afterwards. The entry
// test sends startup and then unload with one message, which carries the plug-in's object between
// the two calls.
extern "C" const sdk::PluginResource EmulsorPropertyList;
extern "C" const sdk::PluginResource EmulsorTerminology;
extern "C" sdk::SPErr AutoPluginMain(const char* caller, const char* selector, void* message);

namespace {

// The array reference accepts only literals of four characters plus the closing zero; another
// length does not compile.
sdk::SPErr Code(const char (&text)[5]) {
    return static_cast<sdk::SPErr>(sdk::FourCC(text));
}

// PARM answers -50 but also -1234 and 0, so a raised 0 does not pass for success.
TEST(LayerplugErrors, RaisedHostErrorsBecomeTheCodeOfTheirLastTableRow) {
    const struct {
        sdk::SPErr hostError;
        sdk::SPErr code;
    } cases[] = {
        {-30900, Code("!IMP")}, {-1, Code("!Hlp")},   {-108, Code("!MEM")},  {-50, Code("PARM")},
        {-30901, Code("CANT")}, {-128, Code("STOP")}, {-1234, Code("PARM")}, {0, Code("PARM")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(layerplug::ErrorCodeForHostError(c.hostError), c.code) << c.hostError;
    }
}

class LocaleTest : public ::testing::Test {
protected:
    // LC_ALL and LC_MESSAGES must go first because they outrank LANG. The texts follow the change
    // at the next LoadLayvanceText call.
    void SetLanguage(const char* lang) {
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", lang, 1);
    }
    // The environment outlives the test, so a Japanese setting would otherwise leak into later
    // tests of this process.
    void TearDown() override { SetLanguage("C.UTF-8"); }
};

TEST_F(LocaleTest, TextsComeInTheInterfaceLanguageAndUnknownKindsSaySo) {
    SetLanguage("C.UTF-8");
    EXPECT_EQ(layerplug::LoadLayvanceText(0), "Emulsor 5 Layvance");
    EXPECT_EQ(layerplug::LoadLayvanceText(1), "Apply Filter in New Layer");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with these words.
    EXPECT_EQ(layerplug::LoadLayvanceText(2).rfind("Unable to create a new layer.  If you", 0), 0u);
    EXPECT_NE(layerplug::LoadLayvanceText(3).find("multiple copies of 'Velmora Layvance'"),
              std::string::npos);
    EXPECT_EQ(layerplug::LoadLayvanceText(4),
              "This automation plug-in provides support for Velmora filter plug-ins. It is not "
              "meant to be run directly.");
    // Valid kinds run from 0 to 4; -1 and 5 are the nearest values outside on each side.
    for (const int kind : {-1, 5, 106}) {
        EXPECT_EQ(layerplug::LoadLayvanceText(kind), "<Unknown string>") << kind;
    }

    SetLanguage("ja_JP.UTF-8");
    EXPECT_EQ(layerplug::LoadLayvanceText(0), "Emulsor 5 Layvance");
    EXPECT_EQ(layerplug::LoadLayvanceText(1), "新規レイヤーにフィルターを適用");
    EXPECT_NE(layerplug::LoadLayvanceText(3).find("Velmora Layvance モジュール"),
              std::string::npos);
    // The Japanese table's text 105 is the English one.
    SetLanguage("ja_JP.UTF-8");
    const std::string japanese4 = layerplug::LoadLayvanceText(4);
    SetLanguage("en_GB.UTF-8");
    EXPECT_EQ(japanese4, layerplug::LoadLayvanceText(4));
}

// The compiled-in table is complete: each text from the string table has Japanese of its own,
// except the two that stay English in Japanese (the built-in title and text 105).
TEST_F(LocaleTest, EveryTableTextHasItsJapanese) {
    const auto hasJapanese = [](const std::string& text) {
        // In UTF-8 each byte of a non-ASCII character is 0x80 or more. The cast matters where char
        // is signed: 0xE6 would be compared as -26 and be missed.
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    for (int kind = 0; kind <= 4; ++kind) {
        SetLanguage("en_US.UTF-8");
        const std::string english = layerplug::LoadLayvanceText(kind);
        SetLanguage("ja_JP.UTF-8");
        const std::string japanese = layerplug::LoadLayvanceText(kind);
        const bool staysEnglish = kind == 0 || kind == 4;
        EXPECT_EQ(japanese == english, staysEnglish) << kind;
        // Being different is not enough, since a reworded English text would differ too; the
        // translated text must also hold non-ASCII characters.
        EXPECT_EQ(hasJapanese(japanese), !staysEnglish) << kind << ": " << japanese;
    }
}

TEST(LayerplugTexts, TheSharedKeysCarryTheProductStamp) {
    EXPECT_EQ(layerplug::FilterEventKey(), "13EA872F-9089-Emulsor 5-4cda-B2A0-C3E62A4EF52B");
    EXPECT_EQ(layerplug::LimitedHostKey(), "1111a5ef-2c42-4cd0-80fa-c15fbb04551b");
    EXPECT_EQ(layerplug::ReplayFlagKey(), "Running from Emulsor 5 Layvance");
}

TEST(LayerplugTexts, ConversionsKeepEveryCharacterAndRefuseBrokenText) {
    // Covers UTF-8 sequences of one, two, three and four bytes.
    const std::string text = "Ab \xC3\xA9 \xE6\x96\xB0 \xF0\x9F\x8E\x9E";  // é, 新, a film frame
    const std::vector<uint16_t> units = layerplug::Utf8ToUtf16(text);
    // The film frame, U+1F39E, needs two units: less 0x10000 it is 0xF39E, whose upper ten bits
    // 0x3C give 0xD83C and whose lower ten bits 0x39E give 0xDF9E. The closing 0 belongs to the
    // result, and the conversion back relies on it to find the end.
    EXPECT_EQ(units,
              (std::vector<uint16_t>{'A', 'b', ' ', 0xE9, ' ', 0x65B0, ' ', 0xD83C, 0xDF9E, 0}));
    EXPECT_EQ(layerplug::Utf16ToUtf8(units.data()), text);
    EXPECT_EQ(layerplug::WideToUtf8(L"Ab \u00e9 \u65b0 \U0001F39E"), text);
    EXPECT_EQ(layerplug::Utf8ToUtf16(""), std::vector<uint16_t>{0});

    // In order: a cut two-byte sequence, a continuation byte without a start, an overlong form, an
    // encoded surrogate, a value above U+10FFFF and a cut three-byte sequence. Refused text gives
    // an empty vector, without even the closing 0.
    for (const char* broken :
         {"\xC3", "a\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xE6\x96"}) {
        EXPECT_TRUE(layerplug::Utf8ToUtf16(broken).empty()) << broken;
    }
    // A high surrogate must be followed by a low one, and here a plain letter follows; the next
    // array starts with a low surrogate that has no high one before it.
    const uint16_t lone[] = {'a', 0xD800, 'b', 0};
    const uint16_t stray[] = {0xDC00, 0};
    EXPECT_EQ(layerplug::Utf16ToUtf8(lone), "");
    EXPECT_EQ(layerplug::Utf16ToUtf8(stray), "");
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(layerplug::WideToUtf8(surrogate), "");
}

struct ListedProperty {
    std::string vendor;
    std::string key;
    std::vector<uint8_t> data;
};

// Copies the bytes because a code may lie at an unaligned address, then spells it from the highest
// byte down. On a little-endian machine the stored bytes 4D 49 42 38 read as 0x3842494D and give
// 8BIM.
std::string CodeAt(const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, 4);
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Walks the list by its own lengths: the count is at byte 6 and the first entry at byte 10. An
// entry has the vendor at 0, the key at 4, the data length at 12 and the data from 16 on. An entry
// at 10 with 4 data bytes therefore puts the next one at 30.
std::vector<ListedProperty> Properties() {
    const sdk::PluginResource& list = EmulsorPropertyList;
    int32_t count = 0;
    std::memcpy(&count, list.bytes + 6, 4);
    std::vector<ListedProperty> out;
    std::size_t at = 10;
    for (int32_t i = 0; i < count; ++i) {
        int32_t length = 0;
        std::memcpy(&length, list.bytes + at + 12, 4);
        out.push_back({CodeAt(list.bytes + at), CodeAt(list.bytes + at + 4),
                       std::vector<uint8_t>(list.bytes + at + 16, list.bytes + at + 16 + length)});
        at += 16 + static_cast<std::size_t>(length);
    }
    // Ending exactly at the resource's length shows that count and lengths agree. ASSERT_EQ cannot
    // be used here, because it needs a function returning void.
    EXPECT_EQ(at, list.length);
    return out;
}

TEST(LayerplugResources, ThePropertyListNamesAStayingAutomationPluginAndItsEntry) {
    EXPECT_EQ(EmulsorPropertyList.type, sdk::FourCC("PIPL"));
    EXPECT_EQ(EmulsorPropertyList.id, 17000);
    const std::vector<ListedProperty> p = Properties();
    std::vector<std::string> keys;
    for (const ListedProperty& property : p) {
        keys.push_back(property.vendor + ":" + property.key);
    }
    // The order counts as well: the checks below pick the properties by index.
    EXPECT_EQ(keys, (std::vector<std::string>{"8BIM:kind", "8BIM:name", "8BIM:catg", "8BIM:vers",
                                              "8BIM:8664", "8BIM:nabo", "8BIM:hstm", "8BIM:prst",
                                              "ADBE:AcpM"}));
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(CodeAt(p[0].data.data()), "8LIZ");
    // The name is stored with its length in the first byte, so the text starts one byte later.
    EXPECT_EQ(std::string(p[1].data.begin() + 1, p[1].data.begin() + 1 + p[1].data[0]),
              "Velmora Emulsor 5 Layvance...");
    EXPECT_EQ(std::string(p[2].data.begin() + 1, p[2].data.begin() + 1 + p[2].data[0]), "Velmora");
    EXPECT_EQ(p[3].data, (std::vector<uint8_t>{0, 0, 1, 0}));  // 1.0
    EXPECT_STREQ(reinterpret_cast<const char*>(p[4].data.data()), "AutoPluginMain");
    const std::vector<uint8_t>& terminology = p[6].data;
    EXPECT_EQ(CodeAt(terminology.data() + 4), "lvK7");
    EXPECT_EQ(CodeAt(terminology.data() + 8), "LvG7");
    // The id is stored low byte first: 0x68 and 0x42 make 0x4268, which is 17000, the id of the
    // terminology resource tested below.
    EXPECT_EQ(terminology[12] | terminology[13] << 8, 17000);
    EXPECT_STREQ(reinterpret_cast<const char*>(terminology.data() + 14), "Emulsor 5 Layvance");
    EXPECT_EQ(p[7].data, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_EQ(p[8].data, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST(LayerplugResources, TheTerminologyHoldsOneSuiteWithTheOneEvent) {
    EXPECT_EQ(EmulsorTerminology.type, sdk::FourCC("AETE"));
    EXPECT_EQ(EmulsorTerminology.id, 17000);
    // Built with an explicit length, since the data contains zero bytes that would end a C string
    // early.
    const std::string bytes(reinterpret_cast<const char*>(EmulsorTerminology.bytes),
                            EmulsorTerminology.length);
    // version 1.0, English, Roman, one suite "Velmora" with no description
    EXPECT_EQ(bytes.substr(0, 23),
              std::string("\x01\x00\x01\x00\x00\x00\x00\x00\x01\x00\x07Velmora\x00lvK7", 23)
                  .replace(19, 4, bytes.substr(19, 4)));
    EXPECT_EQ(CodeAt(EmulsorTerminology.bytes + 19), "lvK7");
    // The literal is split after \x11 because the A that follows is a hex digit and would be taken
    // into the escape. 0x11 and 0x0A are the lengths of the two texts, 17 and 10.
    const std::size_t event = bytes.find(
        "\x11"
        "Automation Filter\x0A"
        "No comment");
    ASSERT_NE(event, std::string::npos);
    // Skips both length bytes and both texts, 29 bytes in all, to reach the codes of the event.
    const auto* b = EmulsorTerminology.bytes + event + 1 + 17 + 1 + 10;
    EXPECT_EQ(CodeAt(b), "lvK7");
    EXPECT_EQ(CodeAt(b + 4), "LvG7");
    EXPECT_EQ(CodeAt(b + 8), "null");
    EXPECT_EQ(CodeAt(b + 15), "#ImR");
    EXPECT_EQ(b[20] | b[21] << 8, 0xB000);
    // no further parameters, classes, comparison operators or enumerations
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 22), 8), std::string(8, '\0'));
    // The eight zero bytes from 22 on end at 30, which must also be the end of the resource.
    EXPECT_EQ(static_cast<std::size_t>(b + 30 - EmulsorTerminology.bytes), bytes.size());
}

TEST(LayerplugLibrary, ItExportsOnlyItsEntryAndResourcesAndCarriesItsVersion) {
    // RTLD_NOW resolves the functions at once, so an unresolved one fails the load here and not at
    // a later call.
    void* library = dlopen(EMULSOR_LAYERPLUG, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"AutoPluginMain", "EmulsorPropertyList", "EmulsorTerminology"}) {
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    }
    // This is the mangled name of layerplug::Process(), an internal function that must stay
    // hidden.
    EXPECT_EQ(dlsym(library, "_ZN9layerplug7ProcessEv"), nullptr);
    dlclose(library);

    platform::FixedVersionBlock block;
    ASSERT_TRUE(platform::ReadVersionNote(EMULSOR_LAYERPLUG, block));
    // The upper 16 bits hold 5 and the lower 0; with 703 in the second word the file version reads
    // 5.0.0.703.
    EXPECT_EQ(block.fileVersionMS, 5u << 16);
    EXPECT_EQ(block.fileVersionLS, 703u);
    EXPECT_EQ(block.productVersionLS, 703u);
}

// Startup fails with the zeroed message but still leaves an object in globals. Unload has to
// follow with the same message to clear it.
TEST(LayerplugEntry, WithoutAnSPBasicSuiteTheFirstSuiteUseAnswersParm) {
    sdk::MessageData message{};
    EXPECT_EQ(AutoPluginMain(sdk::kCallerInterface, sdk::kSelectorStartup, &message),
              layerplug::kCodeParm);
    EXPECT_NE(message.globals, nullptr);
    EXPECT_EQ(AutoPluginMain(sdk::kCallerAccess, sdk::kSelectorUnload, &message), 0);
    EXPECT_EQ(message.globals, nullptr);
}

}  // namespace
