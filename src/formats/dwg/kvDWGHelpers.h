#pragma once
// What the DWG reader and writer share beside the bit streams: CRC-16, handle references, Julian
// dates and lineweight indexes.
#include "foundation/kvConsts.h"

#include <cstddef>
#include <cstdint>

// CRC-16/ARC continued from ASeed (no final XOR).
uint16_t CalcCRC16(const void* AData, uint16_t ASeed, size_t ALength);
void MakeDWGHandle(uint8_t ACode, TkvDWGHandle& AH, uint64_t AHandle);
// The offset form of a handle reference: codes 6 (+1), 8 (-1), 12 (smaller) and 10 (larger).
void MakeRelativeDWGHandle(TkvDWGHandle& AH, uint64_t AHandle, uint64_t AReference);
// The Julian day number of the timestamp's date and the milliseconds since its midnight.
// ADateTime counts days since 1899-12-30 (the fraction is the time of day).
void DateTimeToJulian(double ADateTime, int32_t& ADay, int32_t& AMilliseconds);

// The width of a DWG lineweight index: 0 to 23 the standard lineweights, 30 by block (-2), 31
// default (-3), any other index by layer (-1). Its inverse is LineWeightToDWGIndex.
double DWGIndexToLineWeight(int32_t AIndex);
// The DWG index of a width; widths <= 0 give 29 (by layer; also for 0), 30 (by block), 31
// (default).
int32_t LineWeightToDWGIndex(double AWidth);
