#pragma once
// The template section: a description (8-bit characters, UTF-16 from R2007) and whether the
// drawing is metric. The reader keeps only the latter.
#include <cstdint>
#include <vector>

#include "formats/dwg/DWGRecordIO.h"

struct TdwgTemplateFields {
  uint16_t DescriptionLength = 0; // in characters
  std::vector<uint8_t> Description;
  int32_t Measurement = 0; // 0 English, 1 metric
};

template <class IO> void DescribeDWGTemplate(IO& io, TdwgTemplateFields& F) {
  io.RS("", 0, F.DescriptionLength);
  io.Bytes("Description", 0, F.Description,
           size_t(F.DescriptionLength) * (io.From(acR2007) ? 2 : 1));
  io.RS("MEASUREMENT", 70, F.Measurement);
}
