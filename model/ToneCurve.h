#pragma once

// ToneCurve: the value behind the four curve parameters (channels 0 RGB, 1 Red, 2 Green,
// 3 Blue). Each channel is a set of control points with a smooth curve through them plus four
// levels (Midtones, Contrast, Shadows, Highlights, each -1..1, 0 = no change) that bend the
// curve's output.
//
// Conventions:
// - Curves are exchanged as a fixed ToneCurveRecord (up to 25 points a channel) and stored as
//   one text per channel ("RGBCurve: 2 0 0 0 0 0 0 1 1"), written and read in the C locale.
// - Points are kept in ascending x, each x at most once; inputs and outputs are 0..1.
// - Every change of points marks the cached spline segments stale; the next evaluation rebuilds
//   all four channels. So a ToneCurve is not safe to share between threads, evaluation
//   included: each render task builds its own.
// - A channel with fewer than two points evaluates as the straight line from (0,0) to (1,1).
// - Channel numbers outside 0..3 change nothing; evaluating one gives 0.

#include "model/CurveInterpolation.h"
#include "model/VLColor.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

inline constexpr int kToneCurveChannels = 4;
inline constexpr int kToneCurveMaxPoints = 25;

// Levels in the record's first index, in this order.
enum ToneCurveLevel : int {
    LevelMidtones = 0,
    LevelContrast = 1,
    LevelShadows = 2,
    LevelHighlights = 3
};

struct ToneCurveRecord {
    float points[kToneCurveChannels][kToneCurveMaxPoints][2] = {};  // per point x, then y
    std::int32_t counts[kToneCurveChannels] = {};
    float levels[4][kToneCurveChannels] = {};  // [level][channel]
};
static_assert(sizeof(ToneCurveRecord) == 880);
static_assert(offsetof(ToneCurveRecord, counts) == 800);
static_assert(offsetof(ToneCurveRecord, levels) == 816);

// The hyperbola H(t) = P / (1 - t - K) + K clamped to 0..1, or the identity.
struct LevelShape {
    std::uint8_t identity = 1;
    float P = 1.0f;
    float K = 1.0f;

    float Apply(float t) const;
};

class ToneCurve {
public:
    using PointMap = std::map<float, float>;

    // Four empty channels; call Reset or ImportPoints before use.
    ToneCurve();

    // The channel (or every channel for -1) becomes the straight line with all levels 0.
    void Reset(int channel);
    void SetPoint(int channel, float x, float y);
    // Returns the y of the point at x and removes it, unless keepTwo is set and the channel has
    // at most two points. With no point at x: -1 and nothing changes.
    float RemovePoint(int channel, float x, bool keepTwo);
    // 0 when a point lies at exactly x (or x is -1, which clears the selection); else -1.
    int SelectPoint(int channel, float x);
    float SelectedInput(int channel) const;

    // The channel's output with its levels applied, 0..1.
    float Evaluate(int channel, float x);
    // The control points' curve alone, 0..1.
    float EvaluateCurve(int channel, float x);

    void ExportPoints(ToneCurveRecord& record) const;
    // The channel's (or every channel's for -1) points and levels from the record.
    void ImportPoints(const ToneCurveRecord& record, int channel);

    static QString FormatChannel(const ToneCurveRecord& record, int channel);
    // Fills the channel's part of the record; a text for another channel leaves it unchanged.
    // Levels read are limited to -1..1 and coordinates to 0..1.
    static void ParseChannel(ToneCurveRecord& record, int channel, const QString& text);

    bool HasEffect() const;
    bool ChannelHasEffect(int channel) const;
    bool ChannelHasLevels(int channel) const;

    // Contrast has no derived shape, so it may be changed directly between evaluations (the
    // render stages add the push processing to it).
    float Contrast(int channel) const;
    void SetContrast(int channel, float value);

    // One level of the channel (0 for a channel outside 0..3). Setting a level derives the
    // channel's bend shapes again, as ImportPoints does.
    float Level(int channel, ToneCurveLevel level) const;
    void SetLevel(int channel, ToneCurveLevel level, float value);
    // The derived shape of the midtones, shadows or highlights level (contrast has none: the
    // identity).
    LevelShape Shape(int channel, ToneCurveLevel level) const;

    // Picks from the preview. The colour is RGB with 8-bit channels; with singleChannel the RGB
    // channel is set from the colour's gray value, else Red, Green and Blue from its own
    // channels.
    void SetBlackPoint(const VLColor& picked, bool singleChannel);
    void SetWhitePoint(const VLColor& picked, bool singleChannel);
    // Always sets Red, Green and Blue.
    void SetGrayPoint(const VLColor& picked);

    const PointMap& Points(int channel) const;

private:
    float BaseValue(int channel, float x);
    void RebuildSegments();
    void DeriveShapes(int channel);

    PointMap points_[kToneCurveChannels];
    float selectedInput_[kToneCurveChannels];
    float midtones_[kToneCurveChannels];
    float contrast_[kToneCurveChannels];
    float shadows_[kToneCurveChannels];
    float highlights_[kToneCurveChannels];
    LevelShape midtonesShape_[kToneCurveChannels];
    LevelShape highlightsShape_[kToneCurveChannels];
    LevelShape shadowsShape_[kToneCurveChannels];
    std::vector<CurveSegment> segments_[kToneCurveChannels];
    bool segmentsValid_ = false;
};
