#pragma once
// Colour conversions through the host's colour services, with built-in rules for the pairs of
// RGB, Gray and CMYK the host does not convert. Codes are the host's colour spaces.

#include <cstdint>

int16_t ToHostSpace(int32_t programSpace);
int32_t FromHostSpace(int16_t hostSpace);
// Whether the host converts source to target; the table is filled on the first call of the
// library's life, from the record of that call.
bool ProbeColorServices(int16_t source, int16_t target);
void ConvertColorComponents(int16_t source, const int16_t in[4], int16_t target, int16_t out[4]);
