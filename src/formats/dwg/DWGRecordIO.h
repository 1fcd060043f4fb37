#pragma once
// What the descriptions of DWG records ask of a policy IO, which does its part for every field
// in bit order (read it, write it, list it):
//
//   io.From(acR2000), io.Until(acR14)        the file's version is at least / at most
//   io.B, RC, BS, BL, BLL, BD (Name, Code, Value)
//   io.RD2, BD3 (points), T (text), CMC (colour)
//   io.RD (Name, Code, Value), io.DD / DD3 (Name, Code, Value, Default)
//   io.BT (thickness), io.BE (extrusion): one bit for the default from R2000, plain BD and
//                                            3BD up to R14
//   io.H (Name, Code, Handle, WriteCode)     a handle of the handle stream
//   io.Seed (Name, Code, TkvDWGHandle)       HANDSEED, as stored, in the data stream
//   io.LW (Name, Code, Millimetres)          a line weight kept in hundredths (BS)
//   io.LWFlags (Name, Code, Millimetres, Flags)  the BL whose low five bits index a line weight
//   io.Julian (Name, Code, TdwgJulian)       two BL
//   io.BB (Name, Code, Value)                two bits
//   io.Sized (Items, Count, MinBits)         the reader makes room for Count items of at least
//                                            MinBits each, after checking the bits left
//   io.ENC (Name, Code, Colour, Book)        an entity's colour: a BS index up to R2000; from
//                                            R2004 a word whose flags add a true colour (BL),
//                                            a transparency (BL, not kept) or a colour book
//   io.Bytes (Name, Code, Bytes, Count)      Count raw bytes, shorter values padded with 0
//   io.BD2 (Name, Code, TF2DPoint)           two BD
//   io.RS, RL (Name, Code, Value)            raw short (signed) and long (unsigned), lowest
//                                            byte first
//   io.RD3 (Name, Code, TFPoint)             three raw doubles: a point of extended data or an
//                                            xrecord item
//   io.ExtText (Name, Code, Text)            the text of those (RS length, RC code page; UTF-16
//                                            from R2007)
//   io.HCode (Name, Code, TkvDWGHandle)      a handle of the handle stream as stored, with its
//                                            reference code (the caller resolves relative codes)
//   io.HSized (Items, Count, MinBits)        Sized, checked against the handle stream
//   io.HandlesTo (Bits)                      the writer sends later handles to Bits, which the
//                                            record appends after its data
//   The file container (byte-coded):
//   io.RSBE (Name, Code, Value)              a raw short, highest byte first
//   io.UMC, MC (Name, Code, Value)           modular chars, unsigned and signed
//   io.HR (Name, Code, Handle, Code)         a handle record: RC count, RC code, the bytes
//   io.CRC (Name, Seed, BigEndian)           the CRC-16 of the bytes before it (not checked)
//   io.Run (Items, Bytes, Each)              items filling Bytes bytes, their count not stored
//   The objects section's record frame:
//   io.MS (Name, Code, Value)                a modular short: 15-bit words, the lowest first
//
// Name is the variable's DXF name without "$" ("" for a field without one); Code its DXF group
// code in that record, 0 when DXF has none. Entity records name their fields by what they hold.
#include <cstdint>
#include <type_traits>

#include "foundation/kvConsts.h"
#include "foundation/kvConstsEnums.h"

// An integer as read into a field of type T.
template <class T> T FromDWGInt(int32_t AValue) {
  if constexpr (std::is_same_v<T, TkvAttributeMode>)
    return IntToAttributeMode(AValue);
  else
    return T(AValue);
}
