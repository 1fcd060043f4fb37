// The header variables section: the variables the document keeps, read in the file's fixed
// order with everything else stepped over, and the handles among them turned into names and
// arrow types once the objects are read.
#include <cstring>

#include "formats/dwg/kvDWGHelpers.h"
#include "foundation/kvArrowNames.h"
#include "foundation/kvConsts.h"
#include "foundation/kvConstsTexts.h"
#include "foundation/kvLineWeights.h"
#include "model/DXFContainers.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLinks.h"
#include "model/DXFTableItems.h"
#include "model/entities/DimStyle.h"
#include "model/entities/TextStyle.h"
#include "readers/cad/dwg/DWGBits.h"
#include "readers/cad/dwg/DWGErrors.h"
#include "readers/cad/dwg/DWGReader.h"
#include "readers/cad/dwg/DWGStrings.h"

namespace {

// The three streams of the section: data, and from R2007 on strings and handles of their own.
struct THeaderStreams {
  TdwgBitCursor& Data;
  TdwgBitCursor& Handles;
  TdwgStringReader& Strings;
  TkvDWGVersion Version;

  bool R13R14() const { return Version <= acR14; }
  bool From(TkvDWGVersion V) const { return Version >= V; }
  uint64_t Handle() { return ReadHandleRef(Handles, 0); }
  void SkipHandles(int N) {
    for (int I = 0; I < N; ++I)
      Handles.ReadH();
  }
  std::string Text() { return ReadText(Strings); }
  void SkipTexts(int N) {
    for (int I = 0; I < N; ++I)
      Strings.ReadText();
  }
  void SkipBS(int N) {
    for (int I = 0; I < N; ++I)
      Data.ReadBS();
  }
  void SkipBL(int N) {
    for (int I = 0; I < N; ++I)
      Data.ReadBL();
  }
  void SkipBD(int N) {
    for (int I = 0; I < N; ++I)
      Data.ReadBD();
  }
  TkvColorCAD Color() {
    TkvColorCAD C;
    ReadCMC(Data, Version, Strings, C);
    return C;
  }
};

} // namespace

void TdwgReader::ReadHeaderVariables(int64_t AAddress, int64_t ASize) {
  const std::span<const uint8_t> S = SourceBytes(AAddress, ASize);
  if (S.size() < 16 || std::memcmp(S.data(), DWGHeaderSentinel, 16) != 0) return;
  TkvDXFConverter* Conv = FConverter;
  TkvHeadVarStruct& H = *Conv->GetPHeadVarStruct();
  TkvDimStyle& D = H.DimProps;
  const bool LongSize = FVersion >= acR2010 && FMetadata.ReleaseVersion >= 4;
  TdwgBitCursor Data(S, LongSize ? 128 + 64 : 160);
  TdwgBitCursor Strings, Handles;
  if (FVersion >= acR2007) {
    TdwgStringStream Located = LocateStringStream(Data, Data.GetPosition());
    Strings = Located.Strings;
    Handles = TdwgBitCursor(S, Located.Handles);
  }
  TdwgBitCursor& HC = FVersion >= acR2007 ? Handles : Data;
  FStringReader->SetCursor(FVersion >= acR2007 ? &Strings : &Data);
  THeaderStreams R{Data, HC, *FStringReader, FVersion};

  if (FVersion >= acR2013) Data.ReadBLL();
  R.SkipBD(4);
  R.SkipTexts(4);
  R.SkipBL(2);
  if (R.R13R14()) Data.ReadBS();
  if (FVersion <= acR2000) R.SkipHandles(1);
  Data.Skip(15 + (R.R13R14() ? 5 : 0) + (R.From(acR2004) ? 1 : 0));
  H.TileMode = Data.ReadB();
  Conv->SetDefaultLayoutIndex(1 - H.TileMode);
  Data.Skip(4 + (R.R13R14() ? 1 : 0));
  R.SkipBS(R.R13R14() ? 8 : 6);
  H.AttMode = IntToAttributeMode(Data.ReadBS());
  if (R.R13R14()) Data.ReadBS();
  Conv->SetPointDisplayMode(Data.ReadBS());
  H.PointDisplayMode = Conv->GetPointDisplayMode();
  if (R.R13R14()) Data.ReadBS();
  if (R.From(acR2004)) R.SkipBL(3);
  // USERI1 .. MAXACTVP, then ISOLINES, CMLJUST and TEXTQLTY.
  R.SkipBS(16 + 3);
  Conv->SetLTScale(Data.ReadBD());
  H.LTScale = Conv->GetLTScale();
  H.TextSize = Data.ReadBD();
  R.SkipBD(2);
  H.FilletRadius = Data.ReadBD();
  R.SkipBD(2);
  H.PointDisplaySize = Data.ReadBD();
  R.SkipBD(12);
  H.CELTScale = Data.ReadBD();
  R.SkipTexts(1);
  R.SkipBL(R.From(acR2004) ? 11 : 8);
  H.CEColor = R.Color();
  // HANDSEED. Codes that make it relative name no highest handle: the map gives it instead.
  const TkvDWGHandle Seed = Data.ReadH();
  if (Seed.Code != 8 && Seed.Code != 12) {
    FMaxHandle = Seed.Code == 6 ? 1 : Seed.Handle;
    Conv->SetMaxHandle(FMaxHandle);
  }
  FHeaderHandles.CLAYER = R.Handle();
  FHeaderHandles.TEXTSTYLE = R.Handle();
  FHeaderHandles.CELTYPE = R.Handle();
  if (R.From(acR2007)) R.SkipHandles(1);
  FHeaderHandles.DIMSTYLE = R.Handle();
  FHeaderHandles.CMLSTYLE = R.Handle();
  if (R.From(acR2000)) Data.ReadBD();
  // Paper space, then model space into the same places: the model's values stay.
  TFPoint ExtMin, ExtMax;
  for (int Space = 0; Space < 2; ++Space) {
    H.InsBase = Data.Read3BD();
    ExtMin = Data.Read3BD();
    ExtMax = Data.Read3BD();
    Data.Read2RD();
    Data.Read2RD();
    Data.ReadBD();
    H.UCSORG = Data.Read3BD();
    H.UCSXDir = Data.Read3BD();
    H.UCSYDir = Data.Read3BD();
    R.SkipHandles(1);
    if (R.From(acR2000)) {
      R.SkipHandles(1);
      Data.ReadBS();
      R.SkipHandles(1);
      for (int I = 0; I < 6; ++I)
        Data.Read3BD();
    }
  }
  H.ExtMim = ExtMin;
  H.ExtMax = ExtMax;
  Conv->SetExtents(TFRect{ExtMin.X, ExtMax.Y, ExtMin.Z, ExtMax.X, ExtMin.Y, ExtMax.Z});

  if (R.R13R14()) {
    Data.Skip(2);
    D.Tih = Data.ReadB();
    D.Toh = Data.ReadB();
    D.SE1 = Data.ReadB();
    D.SE2 = Data.ReadB();
    D.Alt = Data.ReadB();
    Data.ReadB();
    D.Sah = Data.ReadB();
    D.Tix = Data.ReadB();
    Data.Skip(17);
    D.SD1 = Data.ReadB();
    D.SD2 = Data.ReadB();
    Data.Skip(49);
    D.Tad = Data.ReadRC();
    R.SkipBS(2);
    D.Dec = Data.ReadBS();
    R.SkipBS(3);
    R.SkipHandles(1);
  }
  if (R.From(acR2000)) {
    D.Post = R.Text();
    D.APost = R.Text();
  }
  D.Scale = Data.ReadBD();
  D.Asz = Data.ReadBD();
  D.Exo = Data.ReadBD();
  Data.ReadBD();
  D.Exe = Data.ReadBD();
  R.SkipBD(4);
  if (R.From(acR2007)) {
    R.SkipBD(2);
    Data.ReadBS();
    R.Color();
  }
  if (R.From(acR2000)) {
    Data.Skip(2);
    D.Tih = Data.ReadB();
    D.Toh = Data.ReadB();
    D.SE1 = Data.ReadB();
    D.SE2 = Data.ReadB();
    D.Tad = Data.ReadBS();
    R.SkipBS(2);
  }
  if (R.From(acR2007)) Data.ReadBS();
  D.Txt = Data.ReadBD();
  D.Cen = Data.ReadBD();
  Data.ReadBD();
  D.AltF = Data.ReadBD();
  D.LFac = Data.ReadBD();
  R.SkipBD(2);
  D.Gap = Data.ReadBD();
  if (R.R13R14()) {
    D.Post = R.Text();
    D.APost = R.Text();
    D.Arrows.Blk = uint8_t(GetArrowTypeByName(R.Text(), 0));
    D.Arrows.Blk1 = uint8_t(GetArrowTypeByName(R.Text(), 255));
    D.Arrows.Blk2 = uint8_t(GetArrowTypeByName(R.Text(), 255));
  }
  if (R.From(acR2000)) {
    Data.ReadBD();
    D.Alt = Data.ReadB();
    Data.ReadBS();
    Data.ReadB();
    D.Sah = Data.ReadB();
    D.Tix = Data.ReadB();
    Data.ReadB();
  }
  D.ClrD = R.Color();
  D.ClrE = R.Color();
  D.ClrT = R.Color();
  if (R.From(acR2000)) {
    Data.ReadBS();
    D.Dec = Data.ReadBS();
    R.SkipBS(9);
    D.SD1 = Data.ReadB();
    D.SD2 = Data.ReadB();
    R.SkipBS(4);
    Data.ReadB();
    Data.ReadBS();
    if (R.From(acR2007)) Data.ReadB();
    if (R.From(acR2010)) {
      // DIMTXTDIRECTION, DIMALTMZF, DIMALTMZS, DIMMZF and DIMMZS.
      Data.ReadB();
      Data.ReadBD();
      R.SkipTexts(1);
      Data.ReadBD();
      R.SkipTexts(1);
    }
    FHeaderHandles.DIMTXTSTY = R.Handle();
    FHeaderHandles.DIMLDRBLK = R.Handle();
    FHeaderHandles.DIMBLK = R.Handle();
    FHeaderHandles.DIMBLK1 = R.Handle();
    FHeaderHandles.DIMBLK2 = R.Handle();
    if (R.From(acR2007)) R.SkipHandles(3);
    D.LwD = HundredthsToMillimetres(Data.ReadBS());
    D.LwE = HundredthsToMillimetres(Data.ReadBS());
  }
  FBlockControl = R.Handle();
  FLayerControl = R.Handle();
  FStyleControl = R.Handle();
  FLTypeControl = R.Handle();
  R.SkipHandles(3);
  FAppIDControl = R.Handle();
  FDimStyleControl = R.Handle();
  if (FVersion <= acR2000) R.SkipHandles(1);
  R.SkipHandles(1);
  FMLStylesDict = R.Handle();
  FNamedObjects = R.Handle();
  if (R.From(acR2000)) {
    R.SkipBS(2);
    R.SkipTexts(2);
    FLayoutsDict = R.Handle();
    R.SkipHandles(2);
  }
  if (R.From(acR2004)) {
    FMaterialDict = R.Handle();
    FColors = R.Handle();
    if (R.From(acR2007)) R.SkipHandles(1);
    if (R.From(acR2013)) R.SkipHandles(1);
  }
  if (R.From(acR2000)) {
    H.CELWeight = DWGIndexToLineWeight(Data.ReadBL() & 0x1F);
    H.InsUnits = Data.ReadBS();
    if (Data.ReadBS() == 3) R.SkipHandles(1);
    R.SkipTexts(2);
  }
  if (R.From(acR2004)) {
    for (int I = 0; I < 6; ++I)
      Data.ReadRC();
    R.SkipBS(2);
    Data.ReadRC();
    Data.ReadRC();
    R.SkipTexts(1);
  }
  const uint64_t Paper = R.Handle();
  const uint64_t Model = R.Handle();
  if (TkvDXFBlockRecord* B = FPaper->GetBlockRecord()) B->SetHandle(Paper);
  if (TkvDXFBlockRecord* B = FModel->GetBlockRecord()) B->SetHandle(Model);
  FLTByLayer = R.Handle();
  FLTByBlock = R.Handle();
  FLTContinious = R.Handle();
}

void TdwgReader::ApplyHeaderHandles() {
  TkvDXFConverter* Conv = FConverter;
  TkvHeadVarStruct& H = *Conv->GetPHeadVarStruct();
  auto NameOf = [this](TkvDXFEntityClass AClass, uint64_t AHandle) {
    TkvDXFEntity* E = FindObject(AClass, AHandle);
    return E ? E->GetName() : std::string();
  };
  H.CLayer = NameOf(&TkvDXFLayer::StaticClass(), FHeaderHandles.CLAYER);
  H.CELType = NameOf(&TkvDXFLineType::StaticClass(), FHeaderHandles.CELTYPE);
  H.TextStyle = NameOf(&TkvDXFStyle::StaticClass(), FHeaderHandles.TEXTSTYLE);
  H.DimStyle = NameOf(&TkvDXFDimensionStyle::StaticClass(), FHeaderHandles.DIMSTYLE);
  if (FVersion >= acR2000) {
    const uint64_t Blocks[4] = {FHeaderHandles.DIMBLK, FHeaderHandles.DIMBLK1,
                                FHeaderHandles.DIMBLK2, FHeaderHandles.DIMLDRBLK};
    for (int I = 0; I < 4; ++I)
      H.DimProps.Arrows.Blks(I) =
          Blocks[I] == 0 ? 0
                         : uint8_t(GetArrowTypeByName(
                               NameOf(&TkvDXFBlockRecord::StaticClass(), Blocks[I]), 255));
  }
  if (FArrows.empty()) return;
  TkvDXFGroup* Blocks = Conv->GetSection(csBlocks);
  // A style in the scratch group makes the standard blocks of the arrows that no block of the
  // file stands for.
  auto* Style = AddChild(FDummy.get(), MakeEntity<TkvDXFDimensionStyle>());
  if (!Style) return;
  struct TRemove {
    TkvDXFGroupName* G;
    TkvDXFEntity* E;
    ~TRemove() {
      G->RemoveEntity(E);
      E->Free();
    }
  } Remove{FDummy.get(), Style};
  for (auto& [Name, Link] : FArrows)
    if (!Blocks || !Link->GetObject(Blocks))
      Style->ApplyArrowType(uint8_t(GetArrowTypeByName(Link->GetName(), 255)));
}
