// The facets of binary and ASCII STL files.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/kvColors.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/entities/STLFace.h"
#include "platform/Exception.h"
#include "platform/HeapReserve.h"
#include "platform/Numbers.h"
#include "platform/ReadPlace.h"
#include "platform/ScopeExit.h"
#include "platform/Streams.h"
#include "readers/svg_dwf_stl/STLImage.h"

namespace {

constexpr int64_t cStlHeaderSize = 80;
constexpr int64_t cStlPreludeSize = 84; // the header and the facet count
constexpr int64_t cStlRecordSize = 50;
constexpr int64_t cStlTextProbeEnd = 848;

uint32_t StlLittleUInt32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}

float StlLittleFloat(const uint8_t* P) {
  return std::bit_cast<float>(StlLittleUInt32(P));
}

bool StlStartsWith(std::string_view S, std::string_view Prefix) {
  return S.substr(0, Prefix.size()) == Prefix;
}

// The lines of a text as the string list reads them: CR, LF and CR LF end a line.
std::vector<std::string_view> StlSplitLines(std::string_view Text) {
  std::vector<std::string_view> Lines;
  // Sized once: growing it step by step copies every line again into fresh pages.
  size_t Ends = size_t(std::count(Text.begin(), Text.end(), '\n'));
  if (Ends == 0) Ends = size_t(std::count(Text.begin(), Text.end(), '\r'));
  Lines.reserve(Ends + 1);
  size_t Start = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char Ch = Text[I];
    if (Ch != '\r' && Ch != '\n') continue;
    Lines.push_back(Text.substr(Start, I - Start));
    if (Ch == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    Start = I + 1;
  }
  if (Start < Text.size()) Lines.push_back(Text.substr(Start));
  return Lines;
}

// Upper case, without the blanks and control characters at both ends.
void StlNormalizeLine(std::string_view Line, std::string& Out) {
  size_t B = 0, E = Line.size();
  while (B < E && uint8_t(Line[B]) <= ' ')
    ++B;
  while (E > B && uint8_t(Line[E - 1]) <= ' ')
    --E;
  Out.assign(Line.substr(B, E - B));
  for (char& Ch : Out)
    if (Ch >= 'a' && Ch <= 'z') Ch = char(Ch - 'a' + 'A');
}

// A number of an ASCII facet, kept as a 32-bit float as the binary form is.
float StlItemFloat(const std::string& AItem) {
  return float(StrToFloatDef(AItem, 0, '.'));
}

// A large mesh makes a face object per facet: helper threads map the heap's pages in ahead of
// them while the facets are read, which spares the reading a page fault for every few faces.
// Steps below 16 MB let the reading catch the helpers up. Meshes of less than 4 MB of faces make
// too few objects to gain from it.
constexpr size_t cStlHeapStep = size_t(16) << 20;
constexpr size_t cStlReserveFrom = size_t(4) << 20;
// Bytes of the heap a face takes with its lists, to size the reserve from the facet count.
constexpr size_t cStlFaceBytes = 256;

void StartStlReserve(THeapReserve& AReserve, int64_t AFacets) {
  AReserve.StartAhead(
      size_t(std::max<int64_t>(AFacets, 0)) * cStlFaceBytes >= cStlReserveFrom ? cStlHeapStep : 0);
}

} // namespace

bool IsBinarySTL(TStream& S) {
  const int64_t Size = S.GetSize();
  if (Size < cStlHeaderSize) return false;
  const int64_t Pos = S.GetPosition();
  uint8_t Probe[cStlTextProbeEnd - cStlHeaderSize];
  S.SetPosition(cStlHeaderSize);
  const int64_t Got = S.Read(Probe, std::min<int64_t>(sizeof Probe, Size - cStlHeaderSize));
  S.SetPosition(Pos);
  // A mesh of small or zero coordinates may have no byte above plain text: its stored count
  // telling the size exactly still makes it binary.
  if (Got >= 4 && cStlPreludeSize + cStlRecordSize * int64_t(StlLittleUInt32(Probe)) == Size)
    return true;
  return std::any_of(Probe, Probe + std::max<int64_t>(Got, 0), [](uint8_t B) { return B > 126; });
}

void TkvSTLImage::ReadFacets(TStream& S) {
  if (IsBinarySTL(S))
    ReadBinaryFacets(S);
  else
    ReadASCIIFacets(S, ReadSourceName(S));
}

const TkvDXFEntity* TkvSTLImage::AddFace(const float (&V)[9]) {
  if (!std::all_of(V, V + 9, [](float F) { return std::isfinite(F); })) return nullptr;
  static const TkvColorCAD ByLayer = IndexToColorCAD(256);
  auto Face = MakeEntity<TkvSTL3dFace>();
  const TFPoint A{V[0], V[1], V[2]}, B{V[3], V[4], V[5]}, C{V[6], V[7], V[8]};
  Face->SetPoint(A);
  Face->SetPoint1(B);
  Face->SetPoint2(C);
  Face->SetPoint3(C);
  Face->SetColorCAD(ByLayer);
  Face->SetLayer(FLayer);
  TkvDXFEntity* E = Face.get();
  TkvDXFConverter* Doc = GetConverter();
  GetCurrentLayout()->AddEntity(std::move(Face));
  Doc->Loads(E);
  Doc->DoCreate(E);
  return E;
}

void TkvSTLImage::ReadBinaryFacets(TStream& S) {
  uint8_t Prelude[cStlPreludeSize];
  if (S.Read(Prelude, cStlPreludeSize) != cStlPreludeSize)
    throw EReadError("Stream read error" + OffsetPlace(ReadSourceName(S), S.GetSize()));
  // The size decides the count: the stored one is often wrong, and a partial record is dropped.
  const int64_t Start = S.GetPosition();
  const int64_t Total = std::max<int64_t>(S.GetSize() - Start, 0) / cStlRecordSize;
  const int32_t N = int32_t(std::min<int64_t>(Total, INT32_MAX));
  DoProgress(psStarting, 1, N);
  TScopeExit End([this, N] { DoProgress(psEnding, N, N); });
  THeapReserve Reserve;
  StartStlReserve(Reserve, N);
  // Files and memory streams lend their bytes: the records are read where they lie.
  const uint8_t* View = S.GetMemoryView();
  constexpr int32_t cChunk = 4096;
  std::vector<uint8_t> Buffer;
  float V[9];
  const TkvDXFEntity* Last = nullptr;
  for (int32_t Done = 0; Done < N;) {
    const int32_t Count = std::min(cChunk, N - Done);
    const uint8_t* Records;
    if (View) {
      Records = View + Start + int64_t(Done) * cStlRecordSize;
      S.SetPosition(Start + int64_t(Done + Count) * cStlRecordSize);
    } else {
      Buffer.resize(size_t(Count) * cStlRecordSize);
      S.ReadBuffer(Buffer.data(), int64_t(Buffer.size()));
      Records = Buffer.data();
    }
    Reserve.Refill(Last);
    for (int32_t I = 0; I < Count; ++I) {
      // The normal (12 bytes) and the attribute word are not used.
      const uint8_t* R = Records + size_t(I) * cStlRecordSize + 12;
      for (int K = 0; K < 9; ++K)
        V[K] = StlLittleFloat(R + 4 * K);
      if (const TkvDXFEntity* F = AddFace(V)) Last = F;
    }
    Done += Count;
    DoProgress(psRunning, Done, N);
  }
}

void TkvSTLImage::ReadASCIIFacets(TStream& S, const std::string& ASourceName) {
  const int64_t Pos = S.GetPosition();
  const int64_t Left = std::max<int64_t>(S.GetSize() - Pos, 0);
  std::string Copy;
  std::string_view Text;
  if (const uint8_t* View = S.GetMemoryView()) {
    Text = std::string_view(reinterpret_cast<const char*>(View) + Pos, size_t(Left));
    S.SetPosition(Pos + Left);
  } else {
    Copy.resize(size_t(Left));
    S.ReadBuffer(Copy.data(), Left);
    Text = Copy;
  }
  const std::vector<std::string_view> Lines = StlSplitLines(Text);
  const int32_t Count = int32_t(std::min<size_t>(Lines.size(), INT32_MAX));
  DoProgress(psStarting, 1, Count);
  TScopeExit End([this, Count] { DoProgress(psEnding, Count, Count); });
  // A facet takes seven lines.
  THeapReserve Reserve;
  StartStlReserve(Reserve, Count / 7);
  uint32_t Faces = 0, Steps = 0;
  int32_t Index = 0;
  std::string Line;
  // Past the last line a read gives an empty line: a facet cut short fails on what is missing.
  auto ReadLine = [&] {
    if (Index < Count)
      StlNormalizeLine(Lines[size_t(Index)], Line);
    else
      Line.clear();
    ++Index;
  };
  // The line read last is at fault (past the end: the line that is missing).
  auto Broken = [&](const char* AWhat) {
    return Exception(AWhat + LinePlace(ASourceName, {Index, 0}));
  };
  float V[9];
  while (Index < Count) {
    ReadLine();
    if (StlStartsWith(Line, "FACET NORMAL ")) {
      FStlFile.SetCommaText(Line);
      if (FStlFile.Count() != 5) throw Broken("Invalid Normal");
      ReadLine();
      // A facet without its loop is skipped, that line with it.
      if (StlStartsWith(Line, "OUTER LOOP")) {
        for (int K = 0; K < 3; ++K) {
          ReadLine();
          FStlFile.SetCommaText(Line);
          if (FStlFile.Count() != 4 || FStlFile[0] != "VERTEX") throw Broken("Invalid Vertex");
          for (int J = 0; J < 3; ++J)
            V[3 * K + J] = StlItemFloat(FStlFile[J + 1]);
        }
        ReadLine();
        if (!StlStartsWith(Line, "ENDLOOP")) throw Broken("End of Loop Not Found");
        const TkvDXFEntity* F = AddFace(V);
        if ((++Faces & 255) == 0) Reserve.Refill(F);
        ReadLine();
        if (!StlStartsWith(Line, "ENDFACET")) throw Broken("End of Facet Not found");
        // Reading goes on after ENDSOLID: a file may hold several solids.
      }
    }
    // A few hundred lines a step: asking the clock for every line costs more than reading it.
    if ((++Steps & 255) == 0) DoProgress(psRunning, std::min(Index + 1, Count), Count);
  }
  // Plain text that draws nothing, does not start as a solid and cannot be a binary mesh's
  // header and records either is some other file.
  const int64_t Size = int64_t(Text.size());
  if (Faces > 0 || (Size >= cStlPreludeSize && (Size - cStlPreludeSize) % cStlRecordSize == 0))
    return;
  for (std::string_view L : Lines) {
    StlNormalizeLine(L, Line);
    if (Line.empty()) continue;
    const bool Plain =
        std::all_of(Line.begin(), Line.end(), [](char C) { return C >= ' ' && C <= '~'; });
    if (Plain && !StlStartsWith(Line, "SOLID")) throw Exception("The file is not an STL file");
    break;
  }
}
