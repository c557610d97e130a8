#pragma once
// A ParameterSet in the settings-record byte form (hostlink/transport/SettingsRecordCodec.h), as
// the server sends it to the plug-in and reads it from it.
//
// Encoding keeps text, int, double and bool values in key order and leaves out every other kind
// (the locale maps SEls, SElc and SEld among them), so a set of only those maps encodes to no
// bytes. Decoding starts from EmptySettingsRecord(); a later entry of a key replaces an earlier
// one; a malformed record yields the entries before the fault (see the byte codec). Numbers are
// bounded to their controls' ranges (BoundToRanges). Nothing throws.

#include <QByteArray>
#include <QByteArrayView>

#include "model/ParameterSet.h"

QByteArray EncodeSettingsRecord(const ParameterSet& set);
ParameterSet DecodeSettingsRecord(QByteArrayView record);
