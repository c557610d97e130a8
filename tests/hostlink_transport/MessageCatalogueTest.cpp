// Wire layouts of the host-link messages: the bytes a peer built from the same table expects.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hostlink/transport/MessageCatalogue.h"

namespace {

// Checks messages as raw bytes instead of through their own accessors. BytesOf copies a whole
// struct, padding included, and Int32At and Uint16At read little-endian numbers from that copy at
// fixed offsets, so a moved field or changed size shows up. The later tests fill messages through
// their setters, then compare both the bytes and what the getters return, chiefly where text just
// fits its field or just does not. The memcpy needs trivially copyable messages.
template <class M>
std::vector<uint8_t> BytesOf(const M& message) {
    std::vector<uint8_t> bytes(sizeof(M));
    std::memcpy(bytes.data(), &message, sizeof(M));
    return bytes;
}

// The top byte is widened to uint32_t before its shift, since 0x80 or more shifted by 24 would not
// fit a signed int. The caller keeps offset + 3 inside the vector.
int32_t Int32At(const std::vector<uint8_t>& bytes, std::size_t offset) {
    return static_cast<int32_t>(bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
                                static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

uint16_t Uint16At(const std::vector<uint8_t>& bytes, std::size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

struct DefaultMessage {
    const char* name;
    std::vector<uint8_t> bytes;
    std::size_t size;
    int32_t selector;
};

// A default-made message carries its selector and has the size the table gives.
TEST(MessageCatalogue, DefaultMessagesCarryTheirSelectorAndSize) {
    // A size of 14 for PickColor needs a packed struct; aligning its 32-bit selector would round
    // it up to 16. PickColor and PickColorResponse share selector 30, so the selector alone does
    // not tell them apart.
    const DefaultMessage cases[] = {
        {"Ping", BytesOf(msgPing{}), 4, 0},
        {"PingResponse", BytesOf(msgPingResponse{}), 4, 1},
        {"HostInfo", BytesOf(msgHostInfo{}), 36, 2},
        {"ImageRecord", BytesOf(msgImageRecord{}), 576, 3},
        {"Accept", BytesOf(msgAccept{}), 4, 5},
        {"Cancel", BytesOf(msgCancel{}), 4, 6},
        {"Start", BytesOf(msgStart{}), 4, 7},
        {"AcceptAck", BytesOf(msgAcceptAck{}), 4, 8},
        {"RaiseWindow", BytesOf(msgRaiseWindow{}), 4, 9},
        {"SetParameters", BytesOf(msgSetParameters{}), 36, 10},
        {"SetParametersResponse", BytesOf(msgSetParametersResponse{}), 8, 11},
        {"GetParameters", BytesOf(msgGetParameters{}), 36, 12},
        {"GetParametersResponse", BytesOf(msgGetParametersResponse{}), 8, 13},
        {"GetParametersSize", BytesOf(msgGetParametersSize{}), 4, 14},
        {"GetParametersSizeResponse", BytesOf(msgGetParametersSizeResponse{}), 8, 15},
        {"ReadScaledInputPixels", BytesOf(msgReadScaledInputPixels{}), 76, 16},
        {"ReadScaledInputPixelsResponse", BytesOf(msgReadScaledInputPixelsResponse{}), 8, 17},
        {"ReadScaledMaskPixels", BytesOf(msgReadScaledMaskPixels{}), 76, 18},
        {"ReadScaledMaskPixelsResponse", BytesOf(msgReadScaledMaskPixelsResponse{}), 12, 19},
        {"WriteResult", BytesOf(msgWriteResult{}), 76, 20},
        {"ResultWritten", BytesOf(msgResultWritten{}), 8, 21},
        {"AutomationFlag", BytesOf(msgAutomationFlag{}), 8, 22},
        {"RenderRequest", BytesOf(msgRenderRequest{}), 4, 23},
        {"RenderFinished", BytesOf(msgRenderFinished{}), 12, 24},
        {"Quit", BytesOf(msgQuit{}), 4, 25},
        {"KeepAlive", BytesOf(msgKeepAlive{}), 8, 27},
        {"GetNewLayerParameters", BytesOf(msgGetNewLayerParameters{}), 4, 28},
        {"GetNewLayerParametersResponse", BytesOf(msgGetNewLayerParametersResponse{}), 204, 29},
        {"PickColor", BytesOf(msgPickColor{}), 14, 30},
        {"PickColorResponse", BytesOf(msgPickColorResponse{}), 20, 30},
        {"ConvertColor", BytesOf(msgConvertColor{}), 24, 31},
        {"ConvertByteImageColorSpace", BytesOf(msgConvertByteImageColorSpace{}), 76, 32},
        {"ConverByteImageColorSpaceResponse", BytesOf(msgConverByteImageColorSpaceResponse{}), 8,
         33},
        {"ColorCorrect", BytesOf(msgColorCorrect{}), 108, 34},
        {"ColorCorrectResponse", BytesOf(msgColorCorrectResponse{}), 8, 35},
        {"Progress", BytesOf(msgProgress{}), 16, 36},
    };
    for (const DefaultMessage& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes.size(), c.size);
        EXPECT_EQ(Int32At(c.bytes, 0), c.selector);
    }
}

TEST(MessageCatalogue, RectanglesTravelAsLeftRightTopBottom) {
    msgReadScaledInputPixels message;
    // Four different values make any swap visible. PixelRect takes left, top, right, bottom, so
    // its third value, 110, moves to second place at offset 8, after the 4-byte selector and left.
    message.rect = WireRect::From(PixelRect(10, 20, 110, 220));
    const std::vector<uint8_t> bytes = BytesOf(message);
    EXPECT_EQ(Int32At(bytes, 4), 10);
    EXPECT_EQ(Int32At(bytes, 8), 110);
    EXPECT_EQ(Int32At(bytes, 12), 20);
    EXPECT_EQ(Int32At(bytes, 16), 220);
    EXPECT_EQ(ReadMessage<msgReadScaledInputPixels>(reinterpret_cast<const msgBase*>(bytes.data()))
                  .rect.ToPixelRect(),
              PixelRect(10, 20, 110, 220));
}

// The plug-in's fixed host-information bytes and the colours at their unaligned offsets.
TEST(MessageCatalogue, HostInfoBytes) {
    msgHostInfo message;
    message.host.newLayerAvailable = 1;
    message.host.background[0] = 0x12;
    message.host.foreground[2] = 0xfe;
    const std::vector<uint8_t> bytes = BytesOf(message);
    // These 14 bytes end at offset 17; background follows from 18 and foreground from 26, four
    // 16-bit units each. So foreground[2] is at 26 + 4 = 30, and the 255s at 24 and 32 are the
    // last units, which this test does not set.
    const std::vector<uint8_t> flags(bytes.begin() + 4, bytes.begin() + 18);
    EXPECT_EQ(flags, (std::vector<uint8_t>{0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Uint16At(bytes, 18), 0x12);
    EXPECT_EQ(Uint16At(bytes, 24), 255);
    EXPECT_EQ(Uint16At(bytes, 30), 0xfe);
    EXPECT_EQ(Uint16At(bytes, 32), 255);
    EXPECT_EQ(Uint16At(bytes, 34), 0);
}

TEST(MessageCatalogue, DocumentNameFitsOrTravelsEmpty) {
    struct Case {
        std::size_t units;
        std::size_t expected;
    };
    // The field's 256 units include the NUL, so 255 is the longest name that fits. One of 256 is
    // dropped whole, not cut.
    for (const Case c : {Case{0, 0}, Case{255, 255}, Case{256, 0}, Case{300, 0}}) {
        SCOPED_TRACE(c.units);
        msgImageRecord message;
        message.SetDocumentName(std::u16string(c.units, u'\u00e9'));
        EXPECT_EQ(message.DocumentName(), std::u16string(c.expected, u'\u00e9'));
        const std::vector<uint8_t> bytes = BytesOf(message);
        if (c.expected > 0) {
            EXPECT_EQ(Uint16At(bytes, 11), 0x00e9);  // UTF-16LE from offset 11
        }
        // With 255 units the NUL is at 11 + 510 = 521, the field's last unit; after a refusal it
        // is at 11.
        EXPECT_EQ(Uint16At(bytes, 11 + 2 * c.expected), 0);
    }
    // A received field without a NUL is read no further than the field.
    msgImageRecord full;
    // StoreUnits goes around SetDocumentName, which would refuse this many units and leave the
    // name empty.
    StoreUnits(full.documentName, msgImageRecord::kNameUnits,
               std::u16string(msgImageRecord::kNameUnits, u'x'));
    EXPECT_EQ(full.DocumentName().size(), 256u);
}

TEST(MessageCatalogue, LayerTitleKeepsSixtyFourUnitsAtOffset71) {
    msgGetNewLayerParametersResponse message;
    // A title is cut to 64 units, where an overlong document name is dropped. Unit 63 is at 71 +
    // 126 = 197, the NUL at 199.
    message.SetTitle(std::u16string(70, u'T'));
    const std::vector<uint8_t> bytes = BytesOf(message);
    EXPECT_EQ(Uint16At(bytes, 71), u'T');
    EXPECT_EQ(Uint16At(bytes, 71 + 2 * 63), u'T');
    EXPECT_EQ(Uint16At(bytes, 71 + 2 * 64), 0);
    EXPECT_EQ(message.Title(), std::u16string(64, u'T'));

    // Overwrites the NUL's slot too; Title() must still stop after 64 units.
    StoreUnits(message.title, msgGetNewLayerParametersResponse::kTitleUnits + 1,
               std::u16string(msgGetNewLayerParametersResponse::kTitleUnits + 1, u'y'));
    EXPECT_EQ(message.Title(), std::u16string(64, u'y'));
}

TEST(MessageCatalogue, NameFields) {
    struct Case {
        std::string name;
        bool accepted;
    };
    // 31 characters and a NUL fill the 32-byte field. The explicit length 10 keeps the embedded
    // NUL in the string, which would otherwise end at "Get".
    const Case cases[] = {
        {"", true},
        {"In" + std::string(29, 'a'), true},  // 31 characters
        {std::string(32, 'a'), false},
        {std::string("Get\0Params", 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgWriteResult message;
        message.block.bytes[5] = 'z';  // stale bytes are cleared either way
        // A refused name leaves the block reading as empty, just like an accepted empty name, so
        // only the result of Assign tells them apart.
        EXPECT_EQ(message.block.Assign(c.name), c.accepted);
        EXPECT_EQ(message.block.Text(), c.accepted ? c.name : std::string());
        const std::vector<uint8_t> bytes = BytesOf(message);
        // The field starts at offset 41. After 31 characters only its last byte, 72, is left to
        // check; after a refusal all 32 must be zero.
        for (std::size_t i = c.accepted ? c.name.size() : 0; i < 32; ++i) {
            EXPECT_EQ(bytes[41 + i], 0) << i;
        }
    }
    WireName unterminated;
    std::fill(std::begin(unterminated.bytes), std::end(unterminated.bytes), 'n');
    EXPECT_FALSE(unterminated.Text().has_value());
}

}  // namespace
