// A binary CGM walked element by element, each element's data read as a mix of the data types
// until its end.
#include "fuzz/FuzzEntry.h"
#include "readers/plot/cgm/CGMReaderBin.h"

#include <span>

KV_FUZZ_ENTRY(fuzz_cgm_bin) {
  auto R = TkvCGMReader::New<TkvCGMReaderBin>();
  R->InitInternalParams(std::span<const uint8_t>(Data, Size));
  int64_t Kind = 0;
  while (R->GetPosition() < R->GetSize() - 1) {
    const int32_t Row = R->ReadTagHeader();
    Kind += Row;
    while (!R->IsTagEOF()) {
      const int64_t Mark = R->ReadMark();
      switch (uint64_t(Kind++) % 9) {
      case 0:
        R->ReadP();
        break;
      case 1:
        R->ReadSF();
        break;
      case 2:
        R->ReadCO();
        break;
      case 3:
        R->ReadR();
        break;
      case 4:
        R->ReadI_Precision();
        break;
      case 5:
        R->ReadR_Precision();
        break;
      case 6:
        R->ReadColorValuesExtent();
        break;
      case 7:
        R->BeginReadBits();
        R->ReadBits(int32_t(Kind % 17));
        R->GetBits(int32_t(Kind % 33));
        R->EndReadBits();
        break;
      default:
        R->ReadColorModel();
        R->ReadCCO_Precision();
        R->ReadCI_Precision();
        break;
      }
      if (R->ReadMark() == Mark) break;
    }
    R->DoNextTag();
  }
  return 0;
}
