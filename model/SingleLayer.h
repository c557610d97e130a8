#pragma once
// SingleLayer: one texture overlay layer (border, dust and scratches, light
// leak): its settings record and, once loaded by the film stages, its image.
//
// Text form (the value of TBLy, TDLy and TLLy): 13 fields joined by "*^*":
//   0 fileName, 1 mode, 2 orientationRule, 3 opacity, 4 enabled, 5 tile,
//   6 reserved1, 7 reserved2, 8 reserved3, 9 invert, 10 flipHorizontal,
//   11 flipVertical, 12 zoom.
// Integers in decimal, flags as 0/1, numbers with at most 6 significant digits
// and no trailing zeros, the file name as stored (the separator is never
// escaped). Reading is lenient: a field that is no number reads as 0, the older
// 9-field form reads with invert and flips off and zoom 1, and a text of fewer
// than 9 fields leaves the record as it was.
//
// Loading, caching and blending the texture image belong to the film stages;
// this record only keeps the image pointer and whether it matches fileName.

#include <QString>
#include <QStringList>
#include <memory>

template <typename T>
class Image;

class SingleLayer {
public:
    SingleLayer();

    // Mode 0, orientation rule 0, opacity 1, zoom 1, every flag off, reserved
    // numbers 0, empty file name, not loaded, image released.
    void Reset();

    // Reads a texture-layer text (see above).
    void FromString(const QString& text);

    // The 13-field texture-layer text.
    QString ToString() const;

    // Appends the 13 field texts to the list.
    void AppendFields(QStringList& fields) const;

    // Reads one layer from the front of the list and removes `count` entries.
    // Nothing is read or removed when the list holds fewer than `count`
    // entries; fewer than 9 fields are removed without being read.
    void ParseFields(QStringList& fields, int count);

    // Stores a different name and marks the image as not loaded.
    void SetFileName(const QString& name);

    int mode = 0;             // blend mode 0..8
    int orientationRule = 0;  // 1: never turn the texture with the image
    float opacity = 1.0f;
    float zoom = 1.0f;
    bool enabled = false;
    bool tile = false;
    bool reserved1 = false;
    bool flipHorizontal = false;
    bool flipVertical = false;
    bool invert = false;
    float reserved2 = 0.0f;
    float reserved3 = 0.0f;
    QString fileName;
    bool loaded = false;
    std::shared_ptr<Image<unsigned char>> image;
};

// The built-in default layer texts: 0 border, 1 dust and scratches, 2 light
// leak; any other number gives the empty text.
QString BuiltInOverlayTable(int index);
