// The tile decompressor alone: the first bytes choose the compression, small cell and tile counts,
// the row padding and whether a structured data record comes first; the rest is the tiles' data,
// read through the binary CGM reader as the data of one element.
#include "fuzz/FuzzEntry.h"
#include "readers/plot/cgm/CGMReaderBin.h"
#include "readers/plot/kvTileDecompressor.h"

#include <vector>

KV_FUZZ_ENTRY(fuzz_cgm_tiles) {
  if (Size < 6) return 0;
  const auto Compression = TkvCgmCompressionType(Data[0] % 11);
  const int32_t CellsX = 1 + Data[1] % 48, CellsY = 1 + Data[2] % 48;
  const int32_t TilesX = 1 + Data[3] % 3, TilesY = 1 + ((Data[3] >> 4) % 3);
  const int32_t Padding = Data[4] % 17;
  const bool SDR = (Data[5] & 1) != 0, Colours = (Data[5] & 2) != 0;
  // The data as one element in the long form, in partitions of at most 32767 bytes.
  std::vector<uint8_t> Bytes{0x45, 0xBF};
  size_t At = 6;
  do {
    const size_t N = std::min<size_t>(Size - At, 0x7FFF);
    const bool More = At + N < Size;
    Bytes.push_back(uint8_t((N >> 8) | (More ? 0x80 : 0)));
    Bytes.push_back(uint8_t(N));
    Bytes.insert(Bytes.end(), Data + At, Data + At + N);
    At += N;
  } while (At < Size);
  auto R = TkvCGMReader::New<TkvCGMReaderBin>();
  R->InitInternalParams(Bytes);
  R->ReadTagHeader();
  TkvDecompressor D;
  D.SetNumberOfCells({CellsX, CellsY});
  D.SetNumberOfTiles({TilesX, TilesY});
  D.SetCompression(Compression);
  D.ApplyPadding(Padding);
  if (Colours) {
    TkvCGMReader* Reader = R.get();
    D.SetProcReadColor([Reader] { return Reader->ReadColor(); });
    D.SetProcReadAlignBytes([Reader] { Reader->AlignBytes(); });
  }
  if (!D.BeforeDecompress(Data[5] & 4 ? pf24bit : pf1bit)) return 0;
  for (int32_t Y = 0; Y < TilesY; ++Y)
    for (int32_t X = 0; X < TilesX; ++X)
      D.Execute({X * CellsX, Y * CellsY}, R.get(), SDR);
  D.AfterDecompress();
  return 0;
}
