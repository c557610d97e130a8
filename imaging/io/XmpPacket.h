#pragma once
// Edits of an XMP packet as text, for a saved file: only what a save changes is touched (the
// creator tool, and orientation 1 for pixels that were turned upright); every other byte of the
// packet stays as the source had it. Growth is taken from the packet's trailing padding where
// there is some, so the packet keeps its size.
//
// Packets in UTF-16 or UTF-32 come back in UTF-8 (the encoding of packets in JPEG files); a
// packet without an RDF element (an empty x:xmpmeta) gets one; the RDF namespace may be the
// default one, without a prefix.
//
// Nothing here throws; a packet that is not understood answers false and is left unchanged.

#include <string>

// Sets xmp:CreatorTool to creatorTool (UTF-8, escaped here), adding it when the packet has
// none (an empty creatorTool leaves it alone), and with resetOrientation every tiff:Orientation
// the packet holds to 1.
bool EditXmpPacket(std::string* packet, const std::string& creatorTool, bool resetOrientation);

// A packet that holds only xmp:CreatorTool, for a file whose source had no XMP.
std::string NewXmpPacket(const std::string& creatorTool);
