// The plug-in's parts against a host record made here: the selection mask, the stored
// parameters, colour rules, Prepare, and the resources' byte layout.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "hostfilter/ColorServices.h"
#include "hostfilter/CopyThreads.h"
#include "hostfilter/Descriptor.h"
#include "hostfilter/FilterGlobals.h"
#include "hostfilter/ParameterMap.h"
#include "hostfilter/PluginState.h"
#include "hostfilter/SelectionMask.h"

extern "C" {
extern const sdk::PluginResource EmulsorPropertyList;
extern const sdk::PluginResource EmulsorTerminology;
// C linkage keeps this name unmangled, and the property list has to carry the same name as text:
// the resource test reads "EmulsorEntryPoint" back from its "8664" entry. Renaming the function
// means changing that entry too.
void EmulsorEntryPoint(int16_t selector, sdk::FilterRecord* record, intptr_t* data,
                       int16_t* result);
}

namespace {

// A record over a document of width x height with a host mask and its own handles.
class FakeHost {
public:
    // Points State().record at this record, because the parts under test find the host there and
    // not through an argument. One FakeHost at a time may be alive, since State().record and
    // `active` each hold a single pointer. Sizes and rectangles list the vertical value first, so
    // height precedes width.
    FakeHost(int width, int height, int depth) : width_(width), height_(height) {
        record.imageSize = {static_cast<int16_t>(height), static_cast<int16_t>(width)};
        record.wholeSize = record.imageSize;
        record.filterRect = {0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
        record.depth = depth;
        record.planes = 3;
        record.imageMode = sdk::kModeRGBColor;
        record.advanceState = &FakeHost::Advance;
        // A handle is a pointer to a pointer, as the host's API has it. The spare byte makes a
        // request for 0 bytes still allocate something, and the recorded size leaves it out.
        handleProcs.newProc = [](int32_t size) {
            auto* h = new char*;
            *h = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
            Sizes()[h] = size;
            return h;
        };
        // The size entry goes first, while `h` is still a valid key; after that the block and the
        // pointer cell are released, each by the counterpart of its allocation.
        handleProcs.disposeProc = [](sdk::Handle h) {
            Sizes().erase(h);
            std::free(*h);
            delete h;
        };
        // Looking up a handle that is not in the table answers 0, because operator[] inserts a
        // zero entry.
        handleProcs.getSizeProc = [](sdk::Handle h) { return Sizes()[h]; };
        record.handleProcs = &handleProcs;
        mask.assign(static_cast<std::size_t>(width) * height, 0);
        active = this;
        State().record = &record;
    }
    ~FakeHost() {
        State().record = nullptr;
        active = nullptr;
    }

    // The callbacks are plain function pointers with no context argument, so the size table has to
    // be static. It is shared by every FakeHost and outlives them.
    static std::map<sdk::Handle, int32_t>& Sizes() {
        static std::map<sdk::Handle, int32_t> sizes;
        return sizes;
    }

    sdk::FilterRecord record{};
    sdk::HandleProcs handleProcs{};
    std::vector<uint8_t> mask;
    // When not 0, Advance returns this for a non-empty mask rectangle and hands over no samples.
    int16_t maskAnswer = 0;

private:
    // Serves the mask rectangle set in the record. Nothing is copied: maskData points into `mask`
    // at the rectangle's top-left sample, and the row stride stays the full document width. With
    // width 200, top 20 and left 10 the offset is 20 * 200 + 10 = 4010. An empty rectangle leaves
    // maskData as it was and still answers 0.
    static sdk::OSErr Advance() {
        sdk::FilterRecord& r = active->record;
        const sdk::Rect16 m = r.maskRect;
        if (m.left < m.right && m.top < m.bottom) {
            if (active->maskAnswer != 0) {
                return active->maskAnswer;
            }
            r.maskData = active->mask.data() + m.top * active->width_ + m.left;
            r.maskRowBytes = active->width_;
        }
        return 0;
    }

    // The host the static Advance works for; set by the constructor and cleared by the destructor.
    static FakeHost* active;
    int width_;
    int height_;
};
FakeHost* FakeHost::active = nullptr;

// Reads through memcpy, so the pixel address needs no 2-byte alignment. The value is in the
// machine's own byte order.
uint16_t Sample16(const VLImageBuffer& image, int x, int y) {
    uint16_t v = 0;
    std::memcpy(&v, image.PixelAddress(x, y), 2);
    return v;
}

TEST(CopyThreads, EveryRowIsCopiedOnceJobAfterJob) {
    // Row counts and row sizes that stay on the caller, make a single band, and many bands with
    // a short last one; the same threads serve job after job.
    struct Case {
        int32_t rows;
        int64_t rowBytes;
    };
    // 255 and 256 rows of 4096 bytes lie on either side of 1 MiB in total (1,044,480 and 1,048,576
    // bytes). The last case has few rows but 2 MiB in each, so row count alone does not describe
    // the work.
    const Case cases[] = {{0, 4096}, {1, 4096}, {255, 4096}, {256, 4096}, {1000, 18000},
                          {4000, 36000}, {3, int64_t{1} << 21}};
    CopyThreads threads;
    int wrong = 0;
    for (int round = 0; round < 50; ++round) {
        for (const Case& c : cases) {
            // Bands may run on several threads, so the counters are atomic. A row handed out twice
            // then shows as 2 and a skipped one as 0.
            std::vector<std::atomic<int>> copied(static_cast<size_t>(c.rows));
            // The range is half-open: `bottom` is not part of the band. ForRows must not return
            // before every band is done, since the lambda refers to `copied` and the counts are
            // read right after the call.
            threads.ForRows(c.rows, c.rowBytes, [&](int32_t top, int32_t bottom) {
                for (int32_t y = top; y < bottom; ++y) {
                    copied[static_cast<size_t>(y)].fetch_add(1);
                }
            });
            for (const std::atomic<int>& count : copied) {
                wrong += count.load() != 1;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(SelectionMask, FeatheredSixteenBitSelectionIsScaledAndShrunkToItsSelectedArea) {
    FakeHost host(200, 300, 16);
    host.record.haveMask = 1;
    for (int y = 20; y < 220; ++y) {
        for (int x = 10; x < 110; ++x) {
            // Column 10 is the feathered edge. In 16-bit form 255 becomes 32768, so 128 becomes
            // 128 * 32768 / 255 = 16448.
            host.mask[static_cast<std::size_t>(y) * 200 + x] = x == 10 ? 128 : 255;
        }
    }
    FilterGlobals globals;
    ASSERT_EQ(ReadSelectionMask(globals), 0);
    ASSERT_TRUE(globals.maskImage);
    // PixelRect takes left, top, right, bottom, unlike the host's Rect16, and right and bottom are
    // exclusive: the last selected pixel is (109, 219).
    EXPECT_EQ(globals.maskImage->bounds, PixelRect(10, 20, 110, 220));
    EXPECT_EQ(Sample16(*globals.maskImage, 10, 20), 16448);
    EXPECT_EQ(Sample16(*globals.maskImage, 11, 20), 32768);
    EXPECT_FALSE(globals.fullCoverageMask);
    State().globals.reset();
}

TEST(SelectionMask, CoverageByCase) {
    struct Case {
        const char* name;
        bool haveMask;
        uint8_t value;       // every mask sample
        sdk::Rect16 filter;  // (top, left, bottom, right)
        bool expectMask;
        bool expectCoversAll;
    };
    const Case cases[] = {
        {"no selection, whole document", false, 0, {0, 0, 30, 40}, false, true},
        {"no selection, part of it", false, 0, {5, 5, 20, 30}, true, true},
        {"fully selected", true, 255, {0, 0, 30, 40}, true, true},
        // Nothing selected at all: an empty mask selects nothing.
        {"empty selection", true, 0, {0, 0, 30, 40}, true, false},
    };
    for (const Case& c : cases) {
        FakeHost host(40, 30, 16);
        host.record.haveMask = c.haveMask ? 1 : 0;
        host.record.filterRect = c.filter;
        // The cases without a selection fill the mask with 0 and still expect full coverage, so a
        // reader that looked at the samples despite haveMask being 0 would fail here.
        std::fill(host.mask.begin(), host.mask.end(), c.value);
        FilterGlobals globals;
        ASSERT_EQ(ReadSelectionMask(globals), 0) << c.name;
        EXPECT_EQ(globals.maskImage != nullptr, c.expectMask) << c.name;
        EXPECT_EQ(globals.fullCoverageMask, c.expectCoversAll) << c.name;
        // The empty selection yields a mask image with nothing to sample, hence the guard. The
        // sample is taken from the last row inside the exclusive bottom edge.
        if (globals.maskImage && !globals.maskImage->bounds.IsEmpty() && c.value != 0) {
            const PixelRect& b = globals.maskImage->bounds;
            EXPECT_EQ(Sample16(*globals.maskImage, b.left, b.bottom - 1), 32768) << c.name;
        }
    }
}

TEST(SelectionMask, HostRefusalBecomesTheStartResult) {
    // Three outcomes: -128 turns into the positive result 1, -108 passes through unchanged, and
    // -30 stands for other errors, which become -1.
    for (const auto& [answer, expected] :
         std::vector<std::pair<int16_t, int32_t>>{{-128, 1}, {-108, -108}, {-30, -1}}) {
        FakeHost host(20, 20, 8);
        host.record.haveMask = 1;
        host.maskAnswer = answer;
        FilterGlobals globals;
        EXPECT_EQ(ReadSelectionMask(globals), expected) << answer;
        EXPECT_FALSE(globals.maskImage);
    }
    // haveMask and maskAnswer are both 0 here, so the refusal can come only from the depth.
    FakeHost host(20, 20, 1);
    FilterGlobals globals;
    EXPECT_EQ(ReadSelectionMask(globals), -1) << "1-bit documents";
}

TEST(StoredParameters, RoundTripKeepsKindsExceptLongAndLaterEntriesWin) {
    ParameterMap map;
    map[ParameterKey("SEna")] = ParameterValue(std::string("Warm \xE5\x85\x89"));
    map[ParameterKey("Intn")] = ParameterValue(LongValue{100});
    map[ParameterKey("CFfd")] = ParameterValue(0.25);
    map[ParameterKey("SEmo")] = ParameterValue(true);
    std::vector<uint8_t> bytes = EncodeParameterMap(map);
    const ParameterMap back = DecodeParameterMap(bytes);
    EXPECT_EQ(back.at(ParameterKey("SEna")).As<std::string>(), "Warm \xE5\x85\x89");
    EXPECT_EQ(back.at(ParameterKey("Intn")).As<int32_t>(), 100) << "long comes back as int";
    // The kind is checked on reading: As throws std::bad_cast for LongValue because the decoded
    // entry holds an int32_t.
    EXPECT_THROW((void)back.at(ParameterKey("Intn")).As<LongValue>(), std::bad_cast);
    EXPECT_EQ(back.at(ParameterKey("CFfd")).As<double>(), 0.25);
    EXPECT_TRUE(back.at(ParameterKey("SEmo")).As<bool>());

    ParameterMap again;
    again[ParameterKey("CFfd")] = ParameterValue(0.75);
    const std::vector<uint8_t> later = EncodeParameterMap(again);
    // Two encodings laid end to end must decode as one map, with the second CFfd replacing the
    // first.
    bytes.insert(bytes.end(), later.begin(), later.end());
    EXPECT_EQ(DecodeParameterMap(bytes).at(ParameterKey("CFfd")).As<double>(), 0.75);
    EXPECT_TRUE(EncodeParameterMap({}).empty());
    // The last character takes four bytes in UTF-8 and lies beyond U+FFFF, so it tests a surrogate
    // pair in UTF-16.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("Warm \xE5\x85\x89 \xF0\x9F\x8E\x9E")),
              "Warm \xE5\x85\x89 \xF0\x9F\x8E\x9E");
}

TEST(StoredParameters, AnEmptyRecordLeavesNoHandleBehind) {
    FakeHost host(10, 10, 8);
    host.record.parameters = host.handleProcs.newProc(4);
    WriteParametersHandle({});
    EXPECT_EQ(host.record.parameters, nullptr) << "the disposed handle is not left dangling";

    ParameterMap map;
    map[ParameterKey("Intn")] = ParameterValue(int32_t{7});
    WriteParametersHandle(map);
    ASSERT_NE(host.record.parameters, nullptr);
    EXPECT_EQ(ReadParametersHandle().at(ParameterKey("Intn")).As<int32_t>(), 7);
    // FakeHost does not free handles that are still in the record, so the test disposes of this
    // one itself.
    host.handleProcs.disposeProc(host.record.parameters);
}

TEST(ColorRules, ConversionsTheHostDoesNotDo) {
    FakeHost host(4, 4, 8);  // no colour services: every pair falls back
    struct Case {
        int16_t from;
        int16_t in[4];
        int16_t to;
        int16_t out[4];
    };
    // RGB to CMYK keeps the largest component as the fourth value and takes each ink as 255 minus
    // the distance to it: 255 - (200 - 100) = 155. The way back scales, 200 * 155 / 255 = 122
    // rounded, so a round trip does not restore the 100. Lab to RGB copies the components
    // unchanged.
    const Case cases[] = {
        {sdk::kSpaceRGB, {255, 128, 0, 0}, sdk::kSpaceGray, {128, 128, 0, 0}},
        {sdk::kSpaceRGB, {200, 100, 50, 0}, sdk::kSpaceCMYK, {255, 155, 105, 200}},
        {sdk::kSpaceCMYK, {255, 155, 105, 200}, sdk::kSpaceRGB, {200, 122, 82, 200}},
        {sdk::kSpaceGray, {90, 0, 0, 0}, sdk::kSpaceCMYK, {0, 0, 0, 90}},
        {sdk::kSpaceGray, {90, 1, 2, 3}, sdk::kSpaceRGB, {90, 90, 90, 3}},
        {sdk::kSpaceLab, {50, 10, 20, 0}, sdk::kSpaceRGB, {50, 10, 20, 0}},
        {sdk::kSpaceRGB, {1, 2, 3, 4}, sdk::kSpaceRGB, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        int16_t out[4] = {};
        ConvertColorComponents(c.from, c.in, c.to, out);
        EXPECT_EQ(std::vector<int16_t>(out, out + 4), std::vector<int16_t>(c.out, c.out + 4))
            << c.from << " -> " << c.to;
    }
    EXPECT_EQ(ToHostSpace(500), sdk::kSpaceGray);
    EXPECT_EQ(ToHostSpace(666), sdk::kSpaceRGB);
    // The mapping is not symmetric: 666 goes to the host as RGB, while the host's XYZ comes back
    // as 666.
    EXPECT_EQ(FromHostSpace(sdk::kSpaceXYZ), 666);
}

TEST(FilterEntry, PrepareCapsTheMemoryRequestAndAboutTouchesNothing) {
    // The cap is 52428800 bytes, 50 MiB. A request at the cap or below it stays as it is and is
    // not raised.
    for (const auto& [asked, kept] : std::vector<std::pair<int32_t, int32_t>>{
             {60000000, 52428800}, {52428800, 52428800}, {1000000, 1000000}}) {
        sdk::FilterRecord record{};
        record.maxSpace = asked;
        // Starts at a value Prepare does not give, so the 0 below shows that the result was
        // written.
        int16_t result = 99;
        intptr_t data = 0;
        EmulsorEntryPoint(sdk::kSelectorPrepare, &record, &data, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(record.maxSpace, kept);
    }
    sdk::FilterRecord record{};
    int16_t result = 42;
    intptr_t data = 0;
    EmulsorEntryPoint(sdk::kSelectorAbout, &record, &data, &result);
    EXPECT_EQ(result, 42);
    EmulsorEntryPoint(9, &record, &data, &result);
    EXPECT_EQ(result, 42) << "an unknown selector writes nothing";
    // Start without the host's procedures: 1, and the run's object is gone with its Finish.
    EmulsorEntryPoint(sdk::kSelectorStart, &record, &data, &result);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(State().globals);
}

// The property list parses into 12 properties of 4-byte multiples, with the export's name.
TEST(Resources, PropertyListAndTerminologyLayout) {
    const sdk::PluginResource& list = EmulsorPropertyList;
    ASSERT_GE(list.length, 10U);
    const uint8_t* b = list.bytes;
    int16_t head = 0;
    int32_t count = 0;
    // The count sits at offset 6, after a 2-byte head and 4 bytes not checked here. memcpy is used
    // because that offset is not 4-byte aligned.
    std::memcpy(&head, b, 2);
    std::memcpy(&count, b + 6, 4);
    EXPECT_EQ(head, 1);
    ASSERT_EQ(count, 12);
    std::size_t at = 10;
    std::vector<std::string> keys;
    std::map<std::string, std::vector<uint8_t>> data;
    for (int i = 0; i < count; ++i) {
        // Each entry has a 16-byte header: signature, key, 4 bytes not checked here, and the data
        // length. The header must lie within the list before it is read.
        ASSERT_LE(at + 16, list.length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + at), 4), "MIB8");
        const std::string key(reinterpret_cast<const char*>(b + at + 4), 4);
        int32_t length = 0;
        std::memcpy(&length, b + at + 12, 4);
        EXPECT_EQ(length % 4, 0) << key;
        // Four-letter codes are stored with their bytes reversed, so "8664" stands in the list as
        // "4668"; reversing gives the readable key.
        keys.push_back(std::string(key.rbegin(), key.rend()));
        data[keys.back()].assign(b + at + 16, b + at + 16 + length);
        at += 16 + static_cast<std::size_t>(length);
    }
    // The entries must fill the list exactly, with no bytes left over.
    EXPECT_EQ(at, list.length);
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "name", "catg", "vers", "8664", "nabo",
                                              "hstm", "mode", "enbl", "flly", "ms32", "fici"}));
    EXPECT_STREQ(reinterpret_cast<const char*>(data["8664"].data()), "EmulsorEntryPoint");
    const std::vector<uint8_t>& name = data["name"];
    // The name starts with a length byte, here 12. That makes 13 bytes, so padding must follow to
    // reach a multiple of 4.
    EXPECT_EQ(std::string(name.begin() + 1, name.begin() + 1 + name[0]), "Emulsor 5...");
    EXPECT_EQ(std::string(data["hstm"].begin() + 14, data["hstm"].begin() + 31),
              "Velmora Emulsor 5");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data["enbl"].data())),
              "in( PSHOP_ImageMode, RGBMode, RGB48Mode )");
    EXPECT_EQ(data["fici"].size(), 28U);

    const sdk::PluginResource& terms = EmulsorTerminology;
    // Built with an explicit length, because the resource contains zero bytes that would end a C
    // string early.
    const std::string text(reinterpret_cast<const char*>(terms.bytes), terms.length);
    // The length byte is a literal of its own: written together, the "E" after \x10 would be read
    // as another hex digit.
    EXPECT_NE(text.find("\x10"
                        "Emulsor 5 Filter"),
              std::string::npos);
    EXPECT_NE(text.find("\x10"
                        "Create New Layer"
                        "lnLN"
                        "loob"),
              std::string::npos);
    // 0x11 is 17, the length of the name. The reversed key "Intn" and type "long" follow it
    // directly, without padding.
    EXPECT_NE(text.find("\x11"
                        "Overall Intensity"
                        "ntnI"
                        "gnol"),
              std::string::npos);
    EXPECT_EQ(terms.id, 16301);
    EXPECT_EQ(text.substr(text.size() - 6), std::string(6, '\0'));
}

}  // namespace

namespace {

// The wait dialog says what its resource gives, word for word, in English and in Japanese.
TEST(WaitDialog, TextInEnglishAndJapanese) {
    const char* previous = std::getenv("LANG");
    // Copied into a string because the setenv calls below may invalidate the pointer getenv
    // returned.
    const std::string saved = previous != nullptr ? previous : "";
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they must be unset for LANG to decide
    // the language.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(WaitDialogText(),
              "The Velmora plug-in is running in a different window.\nTo return to Photoshop, "
              "please go to the Velmora Window and press OK or cancel.");
    // The language has to be looked up on each call; a text kept from the first call would still
    // be English here.
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(
        WaitDialogText(),
        "Velmora のプラグインが他のウィンドウで実行中です。 ホスト アプリケーションに戻るには、"
        "Velmora のウィンドウで [OK] または [キャンセル] を押してください。");
    setenv("LANG", saved.c_str(), 1);
}

}  // namespace
