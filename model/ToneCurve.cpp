/*
 * Holds four tone curves, each a map from input to output plus four level values, and evaluates
 * them. Changes to points only mark the segment cache as stale; the next evaluation rebuilds it
 * for all channels. Levels are applied after the base curve, through shapes that must be derived
 * again whenever a level changes. ToneCurveRecord is the exchange form: ExportPoints and
 * ImportPoints move a curve to and from it, FormatChannel and ParseChannel turn it into text and
 * back.
 */
#include "model/ToneCurve.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "model/NumberConversion.h"

namespace {

// The first field of a channel's text. ParseChannel compares it exactly, letter case included, so
// a changed prefix makes stored texts unreadable.
const char* const kChannelPrefixes[kToneCurveChannels] = {
    "RGBCurve:", "RedCurve:", "GreenCurve:", "BlueCurve:"};

bool ValidChannel(int channel) {
    return channel >= 0 && channel < kToneCurveChannels;
}

// NaN fails both comparisons and comes out as 1.
float Clamp01(float t) {
    if (t < 0.0f)
        return 0.0f;
    return t < 1.0f ? t : 1.0f;
}

// Six significant digits, no trailing zeros, C locale.
QString FormatNumber(float value) {
    return QString::number(double(value), 'g', 6);
}

// A field that is no number, or not a finite one, reads as 0.
float ReadFloat(const QStringList& fields, qsizetype index) {
    if (index >= fields.size())
        return 0.0f;
    return FiniteFloatOrZero(fields[index]);
}

// Levels as the level sliders can set them (-100..100 of a hundredth each).
float ReadLevel(const QStringList& fields, qsizetype index) {
    return std::clamp(ReadFloat(fields, index), -1.0f, 1.0f);
}

// Coordinates as the canvas can place them.
float ReadCoordinate(const QStringList& fields, qsizetype index) {
    return Clamp01(ReadFloat(fields, index));
}

// Gains of the level shapes for level values at or below 0 and above 0.
struct LevelGains {
    // Shadows and highlights mirror each other. For shadows, level 1 maps 0.36 to 0.64, while
    // level -1 maps 0.8 to 0.2.
    float atOrBelowZero;
    float aboveZero;
};
constexpr LevelGains kMidtonesGains{0.3f, 0.3f};
constexpr LevelGains kShadowsGains{0.3f, 0.14f};
constexpr LevelGains kHighlightsGains{0.14f, 0.3f};

// The hyperbola through (0,0) and (1,1) that maps b = 0.5 - g v to a = 0.5 + g v.
LevelShape ShapeOf(float value, LevelGains gains) {
    const float gain = value <= 0.0f ? gains.atOrBelowZero : gains.aboveZero;
    const float a = 0.5f + gain * value;
    const float b = 0.5f - gain * value;
    LevelShape shape;
    // A level at or near 0 would divide by almost nothing below, so the default shape is returned
    // instead.
    if (std::fabs(a - b) < 0.00001f)
        return shape;
    shape.identity = 0;
    // With value 1 and gain 0.3, a is 0.8 and b is 0.2, so K = 0.8 * 0.8 / 0.6 = 1.0667 and P =
    // 0.0711. Apply(0.2) then gives 0.0711 / (0.8 - 1.0667) + 1.0667 = 0.8.
    shape.K = a * (1.0f - b) / (a - b);
    shape.P = shape.K * (shape.K - 1.0f);
    return shape;
}

void SetStraightLine(ToneCurve::PointMap& points) {
    points.clear();
    points.emplace(0.0f, 0.0f);
    points.emplace(1.0f, 1.0f);
}

}  // namespace

// For levels within -1..1 the denominator reaches zero only outside 0..1, so an input in that
// range never meets the pole.
float LevelShape::Apply(float t) const {
    if (identity)
        return t;
    return Clamp01(P / (1.0f - t - K) + K);
}

// Adds no points; Reset is what puts in the two end points. A selected input of -1 means that no
// point is selected.
ToneCurve::ToneCurve() {
    for (int ch = 0; ch < kToneCurveChannels; ++ch) {
        selectedInput_[ch] = -1.0f;
        midtones_[ch] = contrast_[ch] = shadows_[ch] = highlights_[ch] = 0.0f;
    }
}

// Channel -1 resets each channel in turn. The stale mark is shared, so resetting one channel makes
// the next evaluation rebuild the segments of all four.
void ToneCurve::Reset(int channel) {
    if (channel == -1) {
        for (int ch = 0; ch < kToneCurveChannels; ++ch)
            Reset(ch);
        return;
    }
    if (!ValidChannel(channel))
        return;
    segments_[channel].clear();
    selectedInput_[channel] = -1.0f;
    midtones_[channel] = contrast_[channel] = shadows_[channel] = highlights_[channel] = 0.0f;
    midtonesShape_[channel] = highlightsShape_[channel] = shadowsShape_[channel] = LevelShape{};
    segmentsValid_ = false;
    SetStraightLine(points_[channel]);
}

void ToneCurve::SetPoint(int channel, float x, float y) {
    // A NaN key would break the ordering the map relies on. An x that is already present gets the
    // new output.
    if (!ValidChannel(channel) || std::isnan(x))
        return;
    segmentsValid_ = false;
    points_[channel][x] = y;
}

// Finds the point by exact float comparison, so x must be a stored input. Returns the point's
// output, also when keepTwo holds it back because only two points are left, and -1 when there is
// no such point.
float ToneCurve::RemovePoint(int channel, float x, bool keepTwo) {
    if (!ValidChannel(channel))
        return -1.0f;
    PointMap& points = points_[channel];
    const auto it = points.find(x);
    if (it == points.end())
        return -1.0f;
    const float y = it->second;
    if (keepTwo && points.size() <= 2)
        return y;
    segmentsValid_ = false;
    points.erase(it);
    // The selection must not name an input that is no longer in the map.
    if (selectedInput_[channel] == x)
        selectedInput_[channel] = -1.0f;
    return y;
}

int ToneCurve::SelectPoint(int channel, float x) {
    if (!ValidChannel(channel))
        return -1;
    // -1 passes without a matching point because it clears the selection.
    if (x != -1.0f && points_[channel].count(x) == 0)
        return -1;
    selectedInput_[channel] = x;
    return 0;
}

float ToneCurve::SelectedInput(int channel) const {
    return ValidChannel(channel) ? selectedInput_[channel] : -1.0f;
}

// The map yields its points in ascending x, so the list is sorted without further work. A channel
// with fewer than two points keeps no segments; BaseValue answers for it before looking at them.
void ToneCurve::RebuildSegments() {
    std::vector<CurvePoint> sorted;
    for (int ch = 0; ch < kToneCurveChannels; ++ch) {
        segments_[ch].clear();
        if (points_[ch].size() < 2)
            continue;
        sorted.clear();
        for (const auto& [x, y] : points_[ch])
            sorted.push_back({x, y});
        BuildCurveSegments(sorted, segments_[ch]);
    }
    segmentsValid_ = true;
}

// Does not check the channel, so callers must do that first. It may rebuild the segment cache,
// which is why evaluating is not const.
float ToneCurve::BaseValue(int channel, float x) {
    if (!segmentsValid_)
        RebuildSegments();
    const PointMap& points = points_[channel];
    // Too few points for a curve: the straight line, so a damaged text still renders.
    if (points.size() < 2)
        return Clamp01(x);
    const auto& first = *points.begin();
    const auto& last = *points.rbegin();
    // Outside its end points the curve is flat: with a first point at (0.2, 0), an input of 0.1
    // gives 0.
    if (x <= first.first)
        return Clamp01(first.second);
    if (x >= last.first)
        return Clamp01(last.second);
    for (const CurveSegment& segment : segments_[channel]) {
        // Both ends are inclusive, so an input shared by two segments is answered by the earlier
        // one.
        if (segment.x0 <= x && x <= segment.x1)
            return Clamp01(segment.Evaluate(x));
    }
    // Reached when no segment holds x, for example when x is NaN, which fails every comparison
    // above.
    return 0.0f;
}

// The base curve alone, without the contrast, shadows, midtones and highlights that Evaluate adds.
float ToneCurve::EvaluateCurve(int channel, float x) {
    if (!ValidChannel(channel))
        return 0.0f;
    return BaseValue(channel, x);
}

// Each step works on the clamped result of the one before, in the order base curve, contrast,
// shadows, midtones, highlights. Changing the order changes the result.
float ToneCurve::Evaluate(int channel, float x) {
    if (!ValidChannel(channel))
        return 0.0f;
    float c = BaseValue(channel, x);

    const float d = contrast_[channel];
    // Blends towards an S-curve by the amount d: 2c² below 0.5 and its mirror image above, with
    // 0.5 staying fixed. At d = 1, 0.25 becomes 0.125.
    if (d > 0.0f) {
        if (c < 0.5f) {
            c = c + (2.0f * c * c - c) * d;
        } else {
            c = c + (1.0f - 2.0f * (c - 1.0f) * (c - 1.0f) - c) * d;
        }
        c = Clamp01(c);
    } else if (d < 0.0f) {
        // The negative side blends towards the inverse of that S-curve: at d = -1, 0.125 becomes
        // 0.25. The clamped c keeps both square roots real.
        if (c < 0.5f) {
            c = c + (std::sqrt(c / 2.0f) - c) * -d;
        } else {
            c = c + (1.0f - std::sqrt((1.0f - c) / 2.0f) - c) * -d;
        }
        c = Clamp01(c);
    }

    // The lower half is stretched to 0..1, shaped and shrunk back. The weight w falls smoothly
    // from 1 at black to 0 at 0.5, so there is no jump at the middle. With shadows 1 and c = 0.18,
    // s is 0.32 and w about 0.705, giving about 0.279.
    if (shadows_[channel] != 0.0f && c < 0.5f) {
        const float s = shadowsShape_[channel].Apply(2.0f * c) / 2.0f;
        const float t = c / 0.5f;
        const float w = 1.0f - t * t * (3.0f - 2.0f * t);
        c = Clamp01(c + (s - c) * w);
    }

    // Works on the whole range without a weight: midtones 1 maps 0.2 to 0.8.
    if (midtones_[channel] != 0.0f && !midtonesShape_[channel].identity) {
        c = Clamp01(midtonesShape_[channel].Apply(c));
    }

    // The mirror of the shadows step for the upper half, with a weight rising from 0 at 0.5 to 1
    // at white. With highlights -1 and c = 0.82, h is 0.64, l is 0.36 and the result is about
    // 0.721.
    if (highlights_[channel] != 0.0f && c > 0.5f) {
        const float h = 2.0f * (c - 0.5f);
        const float l = highlightsShape_[channel].Apply(h);
        const float w = c > 1.0f ? 1.0f : h * h * (3.0f - 2.0f * h);
        c = Clamp01(c + (l / 2.0f + 0.5f - c) * w);
    }
    return c;
}

void ToneCurve::ExportPoints(ToneCurveRecord& record) const {
    for (int ch = 0; ch < kToneCurveChannels; ++ch) {
        // Clears every slot first, so those past the count hold zeros and not values from an
        // earlier export.
        for (auto& point : record.points[ch])
            point[0] = point[1] = 0.0f;
        int count = 0;
        for (const auto& [x, y] : points_[ch]) {
            // The map runs upwards in x, so when there are too many points it is the ones with the
            // highest inputs that are dropped.
            if (count == kToneCurveMaxPoints)
                break;
            record.points[ch][count][0] = x;
            record.points[ch][count][1] = y;
            ++count;
        }
        record.levels[LevelMidtones][ch] = midtones_[ch];
        record.levels[LevelContrast][ch] = contrast_[ch];
        record.levels[LevelShadows][ch] = shadows_[ch];
        record.levels[LevelHighlights][ch] = highlights_[ch];

        if (count >= 1) {
            for (int i = 0; i < count; ++i) {
                record.points[ch][i][0] = Clamp01(record.points[ch][i][0]);
                record.points[ch][i][1] = Clamp01(record.points[ch][i][1]);
            }
            // A single point makes no curve and is replaced by the straight line. A channel
            // without points is exported with count 0.
            if (count < 2) {
                record.points[ch][0][0] = record.points[ch][0][1] = 0.0f;
                record.points[ch][1][0] = record.points[ch][1][1] = 1.0f;
                count = 2;
            }
        }
        record.counts[ch] = count;
    }
}

// Must follow every change of midtones, shadows or highlights, or Evaluate would go on using the
// old shape. Contrast has no shape because Evaluate computes it directly.
void ToneCurve::DeriveShapes(int channel) {
    midtonesShape_[channel] = ShapeOf(midtones_[channel], kMidtonesGains);
    shadowsShape_[channel] = ShapeOf(shadows_[channel], kShadowsGains);
    highlightsShape_[channel] = ShapeOf(highlights_[channel], kHighlightsGains);
}

void ToneCurve::ImportPoints(const ToneCurveRecord& record, int channel) {
    if (channel == -1) {
        for (int ch = 0; ch < kToneCurveChannels; ++ch)
            ImportPoints(record, ch);
        return;
    }
    if (!ValidChannel(channel))
        return;
    PointMap& points = points_[channel];
    points.clear();
    segments_[channel].clear();
    segmentsValid_ = false;

    // The count indexes a fixed array, so it is bounded before the loop.
    const int count = std::clamp<int>(record.counts[channel], 0, kToneCurveMaxPoints);
    for (int i = 0; i < count; ++i) {
        const float x = record.points[channel][i][0];
        const float y = record.points[channel][i][1];
        // A point with a NaN or infinite coordinate is left out and the rest are kept; a NaN input
        // could not be ordered in the map.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        points[x] = y;  // a later equal x overwrites an earlier one
    }
    midtones_[channel] = record.levels[LevelMidtones][channel];
    contrast_[channel] = record.levels[LevelContrast][channel];
    shadows_[channel] = record.levels[LevelShadows][channel];
    highlights_[channel] = record.levels[LevelHighlights][channel];
    DeriveShapes(channel);
}

// Writes the prefix, the point count, the four levels and then the x y pairs. The straight line of
// the RGB channel reads "RGBCurve: 2 0 0 0 0 0 0 1 1".
QString ToneCurve::FormatChannel(const ToneCurveRecord& record, int channel) {
    if (!ValidChannel(channel))
        return {};
    const int count = std::clamp<int>(record.counts[channel], 0, kToneCurveMaxPoints);
    QString text = QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(QString::fromLatin1(kChannelPrefixes[channel]), QString::number(count),
                            FormatNumber(record.levels[LevelMidtones][channel]),
                            FormatNumber(record.levels[LevelContrast][channel]),
                            FormatNumber(record.levels[LevelShadows][channel]),
                            FormatNumber(record.levels[LevelHighlights][channel]));
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral(" %1 %2").arg(FormatNumber(record.points[channel][i][0]),
                                             FormatNumber(record.points[channel][i][1]));
    }
    return text;
}

void ToneCurve::ParseChannel(ToneCurveRecord& record, int channel, const QString& text) {
    if (!ValidChannel(channel))
        return;
    // Runs of white space, line breaks included, count as one separator. A text with another
    // channel's prefix leaves the record untouched.
    const QStringList fields = text.simplified().split(u' ', Qt::SkipEmptyParts);
    if (fields.isEmpty() || fields[0] != QLatin1String(kChannelPrefixes[channel]))
        return;

    bool ok = false;
    int count = fields.size() > 1 ? fields[1].toInt(&ok) : 0;
    // Covers a missing count as well as one that is no number; the levels are still read.
    if (!ok)
        count = 0;
    // Missing level fields (a shortened text) read as 0, like fields that are no number.
    // Values beyond what the editor can show are bounded here, so the editor, the stored text it
    // sends back and every render read the same curve.
    record.levels[LevelMidtones][channel] = ReadLevel(fields, 2);
    record.levels[LevelContrast][channel] = ReadLevel(fields, 3);
    record.levels[LevelShadows][channel] = ReadLevel(fields, 4);
    record.levels[LevelHighlights][channel] = ReadLevel(fields, 5);

    count = std::clamp(count, 0, kToneCurveMaxPoints);
    record.counts[channel] = count;
    for (int i = 0; i < count; ++i) {
        // Fields 0 to 5 are the prefix, the count and the levels, so point 0 is in fields 6 and 7
        // and point 1 in fields 8 and 9.
        const qsizetype xField = 6 + 2 * i;
        if (xField + 1 >= fields.size())
            break;  // the point keeps what the record held
        record.points[channel][i][0] = ReadCoordinate(fields, xField);
        record.points[channel][i][1] = ReadCoordinate(fields, xField + 1);
    }
}

bool ToneCurve::ChannelHasLevels(int channel) const {
    if (!ValidChannel(channel))
        return false;
    return midtones_[channel] != 0.0f || contrast_[channel] != 0.0f || shadows_[channel] != 0.0f ||
           highlights_[channel] != 0.0f;
}

bool ToneCurve::ChannelHasEffect(int channel) const {
    if (!ValidChannel(channel))
        return false;
    const PointMap& points = points_[channel];
    // Exact comparison is meant for the end points (0,0) and (1,1) alone. A third point counts as
    // an effect even when it lies on the diagonal.
    const bool straight = points.size() == 2 && points.begin()->first == 0.0f &&
                          points.begin()->second == 0.0f && points.rbegin()->first == 1.0f &&
                          points.rbegin()->second == 1.0f;
    return !straight || ChannelHasLevels(channel);
}

bool ToneCurve::HasEffect() const {
    for (int ch = 0; ch < kToneCurveChannels; ++ch) {
        if (ChannelHasEffect(ch))
            return true;
    }
    return false;
}

float ToneCurve::Contrast(int channel) const {
    return ValidChannel(channel) ? contrast_[channel] : 0.0f;
}

void ToneCurve::SetContrast(int channel, float value) {
    // Needs no DeriveShapes, since none of the shapes depends on contrast.
    if (ValidChannel(channel))
        contrast_[channel] = value;
}

float ToneCurve::Level(int channel, ToneCurveLevel level) const {
    if (!ValidChannel(channel))
        return 0.0f;
    switch (level) {
        case LevelMidtones:
            return midtones_[channel];
        case LevelContrast:
            return contrast_[channel];
        case LevelShadows:
            return shadows_[channel];
        case LevelHighlights:
            return highlights_[channel];
    }
    return 0.0f;
}

void ToneCurve::SetLevel(int channel, ToneCurveLevel level, float value) {
    if (!ValidChannel(channel))
        return;
    switch (level) {
        case LevelMidtones:
            midtones_[channel] = value;
            break;
        case LevelContrast:
            contrast_[channel] = value;
            break;
        case LevelShadows:
            shadows_[channel] = value;
            break;
        case LevelHighlights:
            highlights_[channel] = value;
            break;
    }
    // The segment cache stays valid here because levels act on the base curve's result and not on
    // its points.
    DeriveShapes(channel);
}

LevelShape ToneCurve::Shape(int channel, ToneCurveLevel level) const {
    if (!ValidChannel(channel))
        return {};
    switch (level) {
        case LevelMidtones:
            return midtonesShape_[channel];
        case LevelShadows:
            return shadowsShape_[channel];
        case LevelHighlights:
            return highlightsShape_[channel];
        // Contrast has no shape, so the default one is returned, as for an invalid channel.
        case LevelContrast:
            break;
    }
    return {};
}

const ToneCurve::PointMap& ToneCurve::Points(int channel) const {
    // Static, so the reference returned for an invalid channel stays valid after the call.
    static const PointMap kNone;
    return ValidChannel(channel) ? points_[channel] : kNone;
}

namespace {

// The tones a pick sets, per curve channel (-1 when the channel is not touched). The picked colour
// is RGB with 8-bit channels; the RGB channel's tone is its gray value from the image source.
void PickTones(const VLColor& picked, bool singleChannel, int tones[kToneCurveChannels]) {
    for (int ch = 0; ch < kToneCurveChannels; ++ch)
        tones[ch] = -1;
    if (singleChannel) {
        std::int16_t gray[4] = {0, 0, 0, 0};
        VLColor::ConvertChannels(picked.mode, picked.channels, VLColor::ModeGray, gray);
        // The mask keeps the tone within 0..255, so it can never be mistaken for the -1 of an
        // untouched channel.
        tones[0] = gray[0] & 0xFF;
    } else {
        for (int i = 0; i < 3; ++i)
            tones[1 + i] = picked.channels[i] & 0xFF;
    }
}

}  // namespace

// Keeps only the point with the lowest input and adds one that sends the picked tone to 1. On a
// straight line, tone 204 gives e = 0.8 and leaves (0,0) and (0.8,1).
void ToneCurve::SetWhitePoint(const VLColor& picked, bool singleChannel) {
    int tones[kToneCurveChannels];
    PickTones(picked, singleChannel, tones);
    for (int ch = 0; ch < kToneCurveChannels; ++ch) {
        if (tones[ch] < 0)
            continue;
        PointMap& points = points_[ch];
        selectedInput_[ch] = -1.0f;
        while (points.size() > 1)
            points.erase(std::prev(points.end()));
        // The floor of 0.05 leaves room below e for the remaining point, even when the tone is 0.
        const float e = std::max(float(tones[ch]) / 255.0f, 0.05f);
        // The remaining point must stay left of the new one. With it at 0.3 and tone 51, e is 0.2
        // and the point moves to 0.15, keeping its output.
        if (!points.empty() && e <= points.begin()->first) {
            const float y = points.begin()->second;
            points.clear();
            points[std::max(e - 0.05f, 0.0f)] = y;
        }
        points[e] = 1.0f;
    }
    segmentsValid_ = false;
}

// The mirror of SetWhitePoint: the point with the highest input stays and the picked tone goes to
// 0. On a straight line, tone 51 leaves (0.2,0) and (1,1).
void ToneCurve::SetBlackPoint(const VLColor& picked, bool singleChannel) {
    int tones[kToneCurveChannels];
    PickTones(picked, singleChannel, tones);
    for (int ch = 0; ch < kToneCurveChannels; ++ch) {
        if (tones[ch] < 0)
            continue;
        PointMap& points = points_[ch];
        selectedInput_[ch] = -1.0f;
        while (points.size() > 1)
            points.erase(points.begin());
        // The cap of 0.95 leaves room above f, where a remaining point at or below f is moved by
        // 0.05.
        const float f = std::min(float(tones[ch]) / 255.0f, 0.95f);
        if (!points.empty() && f >= points.begin()->first) {
            const float y = points.begin()->second;
            points.clear();
            points[std::min(f + 0.05f, 1.0f)] = y;
        }
        points[f] = 0.0f;
    }
    segmentsValid_ = false;
}

// Bends the red, green and blue curves so that each picked tone lands on the mean of the three;
// the RGB channel is not touched. Picking 102, 153, 204 on straight lines gives a gray of 0.6 and
// the inner points (0.4,0.6), (0.6,0.6) and (0.8,0.6).
void ToneCurve::SetGrayPoint(const VLColor& picked) {
    const int red = picked.channels[0] & 0xFF;
    const int green = picked.channels[1] & 0xFF;
    const int blue = picked.channels[2] & 0xFF;
    const int own[3] = {red, green, blue};
    const float gray = float(red + green + blue) / 3.0f / 255.0f;
    for (int i = 0; i < 3; ++i) {
        PointMap& points = points_[1 + i];
        selectedInput_[1 + i] = -1.0f;
        // Too few points to keep two ends: the channel counts as the straight line.
        if (points.size() < 2)
            SetStraightLine(points);
        // Erases the second point until only the two ends remain, so an earlier gray point is
        // replaced.
        while (points.size() > 2)
            points.erase(std::next(points.begin()));
        const auto [x0, y0] = *points.begin();
        const auto [x1, y1] = *points.rbegin();
        // Map keys are distinct and ascending, so x1 - x0 is above zero.
        float o = std::clamp((float(own[i]) / 255.0f - x0) / (x1 - x0), 0.0f, 1.0f);
        // Staying within 0.05..0.95 puts the new input strictly between the ends; at 0 or 1 it
        // would overwrite an end point.
        o = std::clamp(y0 + (y1 - y0) * o, 0.05f, 0.95f);
        points[x0 + (x1 - x0) * o] = y0 + (y1 - y0) * gray;
    }
    segmentsValid_ = false;
}
