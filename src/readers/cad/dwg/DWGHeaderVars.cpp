// The header variables section, read through its description: the variables the document keeps
// go to the document, the others to the reader's extras, and the handles among them become
// names and arrow types once the objects are read.
#include <cstring>
#include <memory>

#include "formats/dwg/DWGHeaderRecord.h"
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
#include "readers/cad/dwg/DWGRecordReadIO.h"
#include "readers/cad/dwg/DWGStrings.h"

// Reads the whole section in one pass, then sorts the results: document variables, extras, and
// handles kept in FHeaderHandles for ApplyHeaderHandles. A section that is too short or does not
// open with the sentinel is skipped without an error, and the variables keep the values they had.
void TdwgReader::ReadHeaderVariables(int64_t AAddress, int64_t ASize) {
  const std::span<const uint8_t> S = SourceBytes(AAddress, ASize, "header variables");
  if (S.size() < 16 || std::memcmp(S.data(), DWGHeaderSentinel, 16) != 0) return;
  TkvDXFConverter* Conv = FConverter;
  TkvHeadVarStruct& H = *Conv->GetPHeadVarStruct();
  // Bit 128 is the first after the 16 bytes of the sentinel.
  TdwgBitCursor Data(S, 128);
  TdwgHeaderSizeFields Size;
  Size.LongSize = FVersion >= acR2010 && FMetadata.ReleaseVersion >= 4;
  {
    TdwgRecordReadIO SizeIn(Data, Data, *FStringReader, FVersion);
    // The size has to be read first: the search for the string stream below starts from the
    // position it leaves.
    DescribeHeaderSize(SizeIn, Size);
  }
  TdwgBitCursor Strings, Handles;
  // From R2007 on, texts and handles lie in streams of their own; in earlier versions all three
  // kinds are read in turn from the one data cursor.
  if (FVersion >= acR2007) {
    TdwgStringStream Located = LocateStringStream(Data, Data.GetPosition());
    Strings = Located.Strings;
    Handles = TdwgBitCursor(S, Located.Handles);
  }
  FStringReader->SetCursor(FVersion >= acR2007 ? &Strings : &Data);
  TdwgRecordReadIO IO(Data, FVersion >= acR2007 ? Handles : Data, *FStringReader, FVersion);
  TdwgHeaderHandles& R = FHeaderHandles;
  auto Extras = std::make_shared<TdwgHeaderExtras>();
  TdwgHeaderExtras& X = *Extras;
  DescribeHeader(IO, H, X, R);
  Conv->SetDWGHeaderExtras(Extras);

  // TileMode 1 selects layout 0, the model, and TileMode 0 selects layout 1.
  Conv->SetDefaultLayoutIndex(1 - H.TileMode);
  // Codes that make the seed relative name no highest handle: the map gives it instead.
  if (R.HandSeed.Code != 8 && R.HandSeed.Code != 12) {
    // Code 6 yields 1 whatever the handle field holds; the remaining codes give the handle itself.
    FMaxHandle = R.HandSeed.Code == 6 ? 1 : R.HandSeed.Handle;
    Conv->SetMaxHandle(FMaxHandle);
  }
  // Any other character leaves the separator as it was.
  if (FVersion >= acR2000 && IsDecimalSeparator(X.Dim.DimDSep))
    H.DimProps.DSep = char(X.Dim.DimDSep);
  // Only the model space's values reach the document.
  H.InsBase = X.Model.InsBase;
  H.UCSORG = X.Model.UCSOrg;
  H.UCSXDir = X.Model.UCSXDir;
  H.UCSYDir = X.Model.UCSYDir;
  H.ExtMim = X.Model.ExtMin;
  H.ExtMax = X.Model.ExtMax;
  // The rectangle takes left, top, near Z, right, bottom, far Z, so the Y values are crossed:
  // corners (0,0,0) and (10,5,0) give {0, 5, 0, 10, 0, 0}.
  Conv->SetExtents(TFRect{H.ExtMim.X, H.ExtMax.Y, H.ExtMim.Z, H.ExtMax.X, H.ExtMim.Y, H.ExtMax.Z});
  if (FVersion <= acR14) {
    // As ever, R13-R14 dimension styles find their text style without the header's.
    R.DIMTXTSTY = 0;
    // These versions name their arrow blocks directly, so the types can be set now; later versions
    // give handles, which must wait for the objects.
    TkvArrows& A = H.DimProps.Arrows;
    A.Blk = uint8_t(GetArrowTypeByName(X.Dim.BlkNames[0], 0));
    A.Blk1 = uint8_t(GetArrowTypeByName(X.Dim.BlkNames[1], 255));
    A.Blk2 = uint8_t(GetArrowTypeByName(X.Dim.BlkNames[2], 255));
  }
  // The handles of the tables and dictionaries are kept in the reader, those of later versions
  // only where the version has them.
  FBlockControl = R.BlockControl;
  FLayerControl = R.LayerControl;
  FStyleControl = R.StyleControl;
  FLTypeControl = R.LTypeControl;
  FAppIDControl = R.AppIDControl;
  FDimStyleControl = R.DimStyleControl;
  FMLStylesDict = R.MLStyleDict;
  FNamedObjects = R.NamedObjects;
  if (FVersion >= acR2000) FLayoutsDict = R.LayoutDict;
  if (FVersion >= acR2004) {
    FMaterialDict = R.MaterialDict;
    FColors = R.ColorDict;
  }
  // The two layout blocks exist before the objects are read, so they are given the file's handles
  // here.
  if (TkvDXFBlockRecord* B = FPaper->GetBlockRecord()) B->SetHandle(R.PaperSpace);
  if (TkvDXFBlockRecord* B = FModel->GetBlockRecord()) B->SetHandle(R.ModelSpace);
  FLTByLayer = R.LTByLayer;
  FLTByBlock = R.LTByBlock;
  FLTContinious = R.LTContinuous;
}

// Must run after the objects are read, as it finds them by handle. A handle without an object
// gives an empty name.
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
  // Unlike the names above, an empty result here leaves the present text style in place.
  if (std::string N = NameOf(&TkvDXFStyle::StaticClass(), FHeaderHandles.DIMTXTSTY); !N.empty())
    H.DimTextStyle = std::move(N);
  if (FVersion >= acR2000) {
    const uint64_t Blocks[4] = {FHeaderHandles.DIMBLK, FHeaderHandles.DIMBLK1,
                                FHeaderHandles.DIMBLK2, FHeaderHandles.DIMLDRBLK};
    // The order matches the arrow indices 0 to 3. A zero handle means type 0, while a block whose
    // name is no known arrow falls back to 255.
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
  // Takes the scratch style out of its group before freeing it, on every way out of the method, an
  // exception included.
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
