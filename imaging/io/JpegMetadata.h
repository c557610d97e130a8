#pragma once
// Edits of JPEG metadata blocks that are copied into a saved file: the EXIF block (APP1) loses
// its embedded thumbnail and, for pixels that were turned upright, gets orientation 1; the image
// resource block (APP13, "Photoshop 3.0") loses its resolution record 0x03ED. The EXIF block is
// edited in place, byte for byte otherwise, so maker notes and other offsets stay valid.
//
// Blocks that cannot be parsed are returned unchanged; nothing here throws or allocates more than
// the blocks themselves.

#include <cstddef>
#include <vector>

// True when data is an APP1 EXIF payload ("Exif\0\0" and a TIFF header).
bool IsExifBlock(const std::vector<unsigned char>& data);
// True when data is an APP1 XMP payload (main or extended packet).
bool IsXmpBlock(const std::vector<unsigned char>& data);
// True for the main packet only ("http://ns.adobe.com/xap/1.0/\0", then the packet).
bool IsMainXmpBlock(const std::vector<unsigned char>& data);
// Bytes before the packet in a main XMP payload, the terminating zero included.
size_t MainXmpHeaderSize();
// True when data is an APP13 image resource payload.
bool IsImageResourceBlock(const std::vector<unsigned char>& data);

// True for an application segment (code 0xE0 + n) that a save copies as it is: every one but
// those it writes itself or edits (JFIF, EXIF, XMP, ICC profile, image resources) and those that
// describe what a render changes (the JFIF extension's thumbnail, the multi-picture index, the
// Adobe colour-transform segment).
bool IsSegmentCopiedUnchanged(int code, const std::vector<unsigned char>& data);

// The EXIF block with its thumbnail directory (IFD1) unlinked from IFD0, and with the IFD0
// orientation set to 1 when resetOrientation; same size, every other byte unchanged.
std::vector<unsigned char> ExifWithoutThumbnail(const std::vector<unsigned char>& exif,
                                                bool resetOrientation);

// Resolution in dots per inch from IFD0 of an EXIF block; false when it has none.
bool ExifResolution(const std::vector<unsigned char>& exif, double* dpiX, double* dpiY);

// The image resource block without resource 0x03ED (resolution info).
std::vector<unsigned char> ImageResourcesWithoutResolution(const std::vector<unsigned char>& irb);
