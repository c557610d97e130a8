#pragma once
// Messages between the link tests (or benchmark) and linkpeer, a second
// process playing the program's end of the link. Test-only selectors.

#include <cstddef>
#include <cstdint>

namespace linkpeer {

enum Selector : std::int32_t {
    kGoDeaf = 1001,  // request: reply kAck, then stop reading
    kAck = 1002,
    kSequence = 1003,  // post {value}: counted, order checked
    kReport = 1004,    // request: reply Report
    kReportReply = 1005,
    kWrongReply = 1006,  // request: reply kAck whatever was expected
    kNeverReply = 1007,  // request: no reply
    kExitNow = 1008,     // request: reply kAck, then exit
    kAskBack = 1009,     // post {value}: request kQuestion of the plug-in, post kAnswer
    kQuestion = 1010,    // linkpeer's request {value}; reply {kQuestionReply, value + 1}
    kQuestionReply = 1011,
    kAnswer = 1012,  // post {value}: what the plug-in replied
    kSquare = 1013,  // request Square: copy a square of the image into the block
    kSquareReply = 1014,
};

#pragma pack(push, 1)
struct Value {
    std::int32_t selector;
    std::int32_t value;
};
struct Report {
    std::int32_t selector;
    std::int32_t count;
    std::int32_t ordered;
};
// Rectangles travel as left, right, top, bottom.
struct Square {
    std::int32_t selector;
    std::int32_t left, right, top, bottom;
    char blockName[32];
};
#pragma pack(pop)
static_assert(sizeof(Value) == 8 && sizeof(Report) == 12);
static_assert(sizeof(Square) == 52 && offsetof(Square, blockName) == 20);

// The image linkpeer serves squares of: 8-bit RGB, a pattern of x and y.
inline constexpr int kImageWidth = 6000;
inline constexpr int kImageHeight = 4000;
inline std::uint8_t ImageSample(int x, int y, int channel) {
    return static_cast<std::uint8_t>(x * 3 + y * 7 + channel);
}

}  // namespace linkpeer
