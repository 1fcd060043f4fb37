#pragma once
// The data of the ATTRIB and ATTDEF records of a DWG file: a text record's (DWGTextRecord.h),
// then the attribute's own, described once in bit order. An ATTDEF adds its prompt.
#include <cstdint>
#include <string>

#include "formats/dwg/DWGRecordIO.h"
#include "formats/dwg/DWGTextRecord.h"

struct TdwgAttribFields {
  uint8_t Version = 0; // R2010+
  std::string Tag;
  int16_t FieldLength = 0;
  uint8_t Flags = 0;
  bool LockPosition = false; // R2007+
  // ATTDEF only.
  uint8_t DefVersion = 0; // R2010+
  std::string Prompt;
};

template <class IO> void DescribeAttrib(IO& io, TdwgTextFields& T, TdwgAttribFields& A) {
  DescribeText(io, T);
  if (io.From(acR2010)) io.RC("Version", 280, A.Version);
  io.T("Tag", 2, A.Tag);
  io.BS("FieldLength", 73, A.FieldLength);
  io.RC("Flags", 70, A.Flags);
  if (io.From(acR2007)) io.B("LockPosition", 280, A.LockPosition);
}

template <class IO> void DescribeAttdef(IO& io, TdwgTextFields& T, TdwgAttribFields& A) {
  DescribeAttrib(io, T, A);
  if (io.From(acR2010)) io.RC("Version", 280, A.DefVersion);
  io.T("Prompt", 3, A.Prompt);
}
