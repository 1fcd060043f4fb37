#pragma once
// The single-line text: the base of shapes, attribute definitions and attributes, and the run
// type of MText layouts. It binds to a text style, picks its font (SHX or TrueType), converts the
// control codes and escapes of its string, and on load computes its justified placement matrix
// and box from the font's metrics.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fonts/MVFont.h"
#include "fonts/TTFGlyph.h"
#include "model/MTextParse.h"
#include "model/entities/VertexBase.h"
#include "platform/Types.h"

class TkvDXFStyle;
class TkvDXFMText;
class TkvSHXFontList;
class TkvTableItem;
struct TkvSHXPoint;
struct TkvTextPolylineSource;

// itfWinFont: drawn with a TrueType font; itfInsideMText: a run of an MText; itfUseDefaultFont:
// the font was replaced by the default font; itfSetFontName: the font name was set explicitly.
using TkvInternalTextFlags = TkvSet<TkvInternalTextFlag>;

// What a text keeps of its own on top of its style. A plain record: every text, MText run and
// attribute has one, so it costs no allocation.
struct TkvTextProperties {
  std::string FontName;
  float FixedHeight = 0;
  float ObliqueAngle = 0;
  uint8_t TextGenFlags = 0; // 2 backward, 4 upside down
  float WidthFactor = 1;
};

// The font a text style gives its texts.
struct TkvStyleFont {
  std::string Name;
  TmvFontStyles FontStyle;
  bool WinFont = false;
  bool BigFont = false; // the own font name stays empty
  // The font of a new text once Name and FontStyle are set, when asked for: many runs of one
  // style take it whole.
  bool HasFontData = false;
  TmvExtFont FontData;
};

class TkvDXFText : public TkvDXFCustomVertex {
  KV_ENTITY_CLASS(TkvDXFText)
public:
  KV_ENTITY_XML_FORM
  TkvDXFText();
  ~TkvDXFText() override;
  void Init() override;

  // ---- overrides ----
  TFRect GetBox() const override { return FBox; }
  TkvCADEntities GetEntType() const override { return ceText; }
  TFPoint GetExtrusion() const override { return Extrusion(); }
  // A zero vector stands for the default direction.
  void SetExtrusion(const TFPoint& Value) override;
  double GetLineWeight() const override { return FRare ? FRare->LineWeight : -1.0; }
  void SetLineWeight(double Value) override;
  // Hundredths of a millimetre; applied while the weight is ByLayer (-1) or 0, so that a
  // reader's first weight is kept and a weight set before stays.
  void SetLWeight(int32_t Value) override;
  double GetThickness() const override { return GetLineWeight(); }
  void SetColorCAD(const TkvColorCAD& Value) override;
  int32_t DoIterate(TkvDXFConverter* AConverter, const TkvCADEntityProc& Proc,
                    const TkvCADEntityProc& FinishProc) override;
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void Loaded(TkvDXFConverter* AConverter) override;
  void ResolveLinks(TkvDXFConverter* AConverter) override;
  void AssignEntity(const TkvDXFEntity* Source) override;
  std::string EntName() const override;
  bool IsOnePixelOptimisationValid() const override;

  // ---- the text branch's own operations ----
  // The text in the code page (characters it lacks become "?").
  virtual void EncodeText(const std::string& AText, int32_t ACodePage, std::string& S) const;
  // Empty for a TrueType text, else the own font name with ".shx" (empty for an empty name).
  virtual std::string GetSHXFont() const;
  // The trimmed text and the trimmed converted text are both empty.
  virtual bool GetIsEmpty() const;
  // The older justification: base point and start offset of a text of that size.
  virtual void GetBase(double AWidth, double AHeight, TFPoint& ABase, TFPoint& AStart);

  // ---- properties ----
  bool GetBackward() const;
  void SetBackward(bool Value);
  bool GetUpsideDown() const;
  void SetUpsideDown(bool Value);
  // Backward x 2 + upside down x 4; set stores the own flags.
  uint8_t GetGeneration() const;
  void SetGeneration(uint8_t Value);
  const TmvExtFont& GetFont() const { return FFont; }
  TmvExtFont& Font() { return FFont; }
  // The font's name for a text without style or inside an MText, else the style's primary font
  // file name.
  std::string GetFontName() const;
  uint8_t GetHAlign() const { return FHAlign; }
  void SetHAlign(uint8_t Value) { FHAlign = Value; }
  uint8_t GetVAlign() const { return FVAlign; }
  void SetVAlign(uint8_t Value) { FVAlign = Value; }
  // Stored in single precision.
  double GetHeight() const;
  void SetHeight(double Value);
  bool GetInsideMText() const { return GetInternalTextFlags().Contains(itfInsideMText); }
  void SetInsideMText(bool Value) { SetTextFlag(itfInsideMText, Value); }
  bool GetIsUnicodeText() const { return !FUnicodeText.empty(); }
  bool GetWinFont() const { return GetInternalTextFlags().Contains(itfWinFont); }
  void SetWinFont(bool Value) { SetTextFlag(itfWinFont, Value); }
  bool GetIsSHXFont() const { return !GetWinFont(); }
  bool GetUseDefaultFont() const { return GetInternalTextFlags().Contains(itfUseDefaultFont); }
  void SetUseDefaultFont(bool Value) { SetTextFlag(itfUseDefaultFont, Value); }
  bool GetSetFontName() const { return GetInternalTextFlags().Contains(itfSetFontName); }
  TkvInternalTextFlags GetInternalTextFlags() const {
    return TkvInternalTextFlags::FromMask(FInternalFlags & ~cPrivateBits);
  }
  void SetInternalTextFlags(TkvInternalTextFlags Value) {
    FInternalFlags = uint8_t((FInternalFlags & cPrivateBits) | (Value.Mask() & ~cPrivateBits));
  }
  // Stored as b = x - 180 floor(x / 180), and 0 when |b| is exactly 90 (-15 reads 165).
  float GetObliqueAngle() const;
  void SetObliqueAngle(double Value);
  const TFPoint& GetPoint1() const { return FRare ? FRare->Point1 : UndefinedFPoint; }
  void SetPoint1(const TFPoint& Value);
  // The second alignment point is set unless its X or Y holds the undefined marker.
  bool HasPoint1() const {
    const TFPoint& P = GetPoint1();
    return P.X != UndefinedCoord && P.Y != UndefinedCoord;
  }
  float GetRotation() const { return FRotation; }
  void SetRotation(double Value) { FRotation = float(Value); }
  // The width factor (single precision).
  double GetScale() const;
  void SetScale(double Value);
  float GetXScale() const { return float(GetScale()); }
  const std::string& GetSHXText() const;
  const std::u16string& GetSHXUnicodeText() const;
  const TFPoint& GetStartPoint() const { return FStartPoint; }
  // The style; nullptr while none is set or a placeholder stands in for it.
  TkvDXFStyle* GetStyle() const;
  // The style or its placeholder.
  TkvDXFEntity* GetStyleRef() const;
  // Takes a style, a placeholder or nullptr; a new style applies its parameters.
  void SetStyle(TkvDXFEntity* Value);
  const std::string& GetText() const { return FText; }
  // Stores the text after the special-code replacement ("%%d", "%%p", "%%c") and clears the
  // converted text.
  void SetText(const std::string& Value);
  // Takes the text as it stands (no special-code replacement); the converted text stays.
  void SetRawText(const std::string& Value) {
    DetachSHXText();
    FText = Value;
  }
  // The text as stored, to append to in place (no code conversion).
  std::string& RawText() {
    DetachSHXText();
    return FText;
  }
  // The own font name (a TrueType face or an SHX file name without extension), kept in the
  // private record.
  const std::string& GetOwnFontName() const;
  void SetOwnFontName(const std::string& AName);
  // The inner MText of an underlined, overlined or diameter text; nullptr otherwise.
  TkvDXFMText* GetMText() const;
  const std::u16string& GetUnicodeText() const { return FUnicodeText; }
  void SetUnicodeText(const std::u16string& Value) { FUnicodeText = Value; }
  // Glyph units to world coordinates (TrueType: glyph-cache units; SHX: font units scaled by
  // Height / Above, which GetSHXLinesEx premultiplies).
  const TFMatrix& GetMatrix() const { return FMatrix; }
  const TFMatrix& SHXMatrix() const { return FMatrix; }
  // The private record of the text's own height, width factor, oblique angle, flags and font.
  TkvTextProperties& Properties() { return FProperties; }
  const TkvTextProperties& Properties() const { return FProperties; }
  TkvTextParse* GetTextParse() const { return FTextParse.get(); }

  // ---- style and font binding ----
  void SetStyleWithoutNotify(TkvDXFEntity* AStyle);
  void UpdateStyle(TkvDXFStyle* AStyle);
  // Binds the style and derives the font (SHX or TrueType) from it.
  void SetStyleAndFont(TkvDXFStyle* AStyle);
  // The same with the font derived before (many runs of one style need it once).
  void SetStyleAndFont(TkvDXFStyle* AStyle, const TkvStyleFont& AFont);
  static TkvStyleFont StyleFont(const TkvDXFStyle& AStyle, bool AFontData = false);
  // The font switch of MText runs: a TrueType face or file, or an SHX file.
  void SetFontByName(const std::string& AName);
  void SetTrueTypeFontName(const std::string& AName);
  void SetSHXFontFileName(const std::string& AName);
  // Allocates the layout record (when missing) and fills it with the default record.
  void InitTextParse();
  // The same with a copy of ARecord.
  void InitTextParse(const TkvTextParse& ARecord);
  void FreeTextParse() { FTextParse.reset(); }
  // Takes a new text without the special-code replacement and loads again (only with a
  // document and a changed text).
  void DoNewText(const std::string& ANewText);
  // Loads a run of an MText layout again after its points were changed: what its last load
  // measured stays, unless more than the points changed since, then it loads in full.
  void LoadMoved(TkvDXFConverter* AConverter);
  // The load pass makes ahead, on its workers, what Loaded makes of a text that touches nothing
  // shared but the fonts, in two steps: the text and its font from the style, then its
  // measurement. The fonts serve one thread at a time: each step is one worker's, text by text in
  // order. False when the text needs the serial load (it is then not measured either).
  bool PrepareText(TkvDXFConverter* AConverter);
  // The second step; the next Loaded takes what both made.
  void PrepareMeasure(TkvDXFConverter* AConverter);
  // Loads what the first text measured in a process waits for (the table of installed fonts,
  // read from every font file), on any thread: a reader can have it done while it reads.
  static void LoadFontsAhead();
  // Drops what PrepareGeometry made ready, so that the next Loaded makes it again.
  void DiscardPreparedGeometry() { FInternalFlags &= uint8_t(~cGeometryReady); }
  uint16_t GetDBCSChar(TkvDXFConverter* AConverter, uint8_t ALead, bool AUnicode,
                       int32_t ACodePageDigit, uint8_t ATrail) const;

  // ---- SHX geometry ----
  enum TSHXQueryKind : uint8_t { sqStyle, sqFontName, sqStyleName };
  // Strokes of the text in font units and its metrics (Above, Below, Left, Bottom, Right, Top).
  bool GetSHXLines(const std::string& AStr, const std::u16string& AWStr, int32_t ACodePage,
                   TkvSHXFontList* AFonts, std::vector<TkvSHXPoint>& AList,
                   TkvFontParams& AFontParams);
  // All eleven metrics; True when Above is not 0. Fills the layout record's metrics when the
  // text has one.
  bool MeasureSHXText(const std::string& AText, const std::u16string& AWText,
                      TkvFontParams& AFontParams, TkvSHXFontList* AFonts, int32_t ACodePage);
  // The SHX output: polylines mapped by the text's matrix and then AMatrix (when given). With
  // ACounts nullptr the polylines go to AList; otherwise their rounded points go to
  // APolyPolyline and their point counts to ACounts. Answers the number of polylines output.
  int32_t GetSHXLinesEx(TkvSHXFontList* AFonts, TkvPolyPolyline* AList, const TFMatrix* AMatrix,
                        std::vector<TPoint>* APolyPolyline, std::vector<int32_t>* ACounts,
                        int32_t ACodePage);
  // What GetTextPolylines reads of the text, its SHX strokes included.
  void FillTextPolylineSource(TkvTextPolylineSource& ASource);

protected:
  struct TSHXQuery;
  // Encodes the text and picks how the font list is asked for it; answers what AAsk answers.
  bool QuerySHXFonts(const std::string& AStr, int32_t ACodePage,
                     const std::function<bool(TSHXQueryKind, const TSHXQuery&)>& AAsk);
  // The code conversion of Loaded: FUnicodeText from the "%%", "\U+" and "\M+" codes of FText.
  void ConvertTextCodes(TkvDXFConverter* AConverter);
  // Plain-text mode: the "%%" codes of the platform's code page; True for a diameter text.
  bool ReplacePlainTextCodes();
  // The inner MText of underlined, overlined and diameter texts; True when one was built.
  virtual bool BuildInnerMText(TkvDXFConverter* AConverter);
  // The TrueType font choice of the TrueType branch.
  void ChooseTrueTypeFont(TkvDXFConverter* AConverter);
  // GetTrueTypeFlag, kept for the other runs of an MText.
  int32_t TrueTypeFlag(const std::string& AName) const;
  void ApplyStyleParams(TkvDXFEntity* AStyle);
  // A TrueType text both backward and upside down turns by half a turn.
  void AdjustMirroredRotation();
  // Loaded after the base's part: the font, the codes and the geometry.
  void LoadOwnData(TkvDXFConverter* AConverter);
  // Its first part; False when an inner MText was built in place of the text's geometry.
  bool LoadOwnText(TkvDXFConverter* AConverter);
  // Its second part: the box and matrix from the fonts.
  void MeasureOwnText(TkvDXFConverter* AConverter);
  // The geometry of Loaded (both branches).
  void CalcGeometry(TkvDXFConverter* AConverter);
  // The SHX branch; leaves the box unusable when it gets no strokes or metrics.
  void CalcSHXGeometry(TkvDXFConverter* AConverter);
  // The shape-font metrics in font units and what they were had from; a run's layout record
  // keeps the last ones, so that a run loaded again where only its place changed asks no font.
  bool MeasureSHXRun(TkvDXFConverter* AConverter, TkvDXFStyle* AStyle, TkvSHXFontList* AFonts,
                     TkvFontParams& AParams);
  // The layout record's metrics from font-unit metrics (at the text's height).
  void SetRunMetrics(const TkvFontParams& AFontParams);
  void CalcTrueTypeGeometry(TkvDXFConverter* AConverter);

  struct TSigns {
    double XSign = 1, YSign = 1, HDir = -1;
  };
  // Mirror signs and the base matrix; AMiddle receives the box middle measure.
  void CalcSignsAndBaseMatrix(TkvDXFConverter* AConverter, TSigns& ASigns, double& AMiddle);
  bool CalcStartPoint(const TSigns& ASigns, double AMiddle, double AHeight, double AWidth);
  // The shear of the oblique angle on FMatrix; identity when it cannot be computed.
  void ApplyObliqueShear();
  // The layout record keeps FMatrix and what the start point is computed from.
  void KeepPlacement(bool ATrueType, const TSigns& ASigns);
  // The start point from its offset (turned with the text) and the alignment point.
  void SetStartPoint(const TFPoint& AOffset, const TFPoint& APoint);
  bool SamePlacement(const TkvRunPlacement& AP, const TkvDXFConverter* AConverter) const;
  // The glyph set of the TrueType font, added to the cache when missing.
  TkvTextGlyph* TrueTypeGlyphs();
  // The box from the glyph outlines under FMatrix and the run's extents about its start.
  void SetTrueTypeBox(TkvTextGlyph* AGlyphs);
  void SetTrueTypeBox(const TFRect& ABox);

  // What few texts have, made on the first value that is not the default: every text of a
  // drawing carries the record's pointer only.
  struct TRare {
    TFPoint Extrusion = DefaultExtrusion;
    TFPoint Point1 = UndefinedFPoint;
    double LineWeight = -1.0;
    TkvEntityPtr<> MText;
    std::u16string SHXUnicodeText;
    std::string SHXText;
  };
  TRare& Rare();
  const TFPoint& Extrusion() const { return FRare ? FRare->Extrusion : DefaultExtrusion; }
  // The SHX text is most often the text itself: it is then kept as a mark, and made a copy of
  // its own before the text changes.
  void SetSHXText(const std::string& AText);
  void DetachSHXText() {
    if (FInternalFlags & cSHXTextIsText) KeepSHXTextCopy();
  }
  void KeepSHXTextCopy();

  TFRect FBox = BadFRect;
  TmvExtFont FFont;
  TFMatrix FMatrix = IdentityMatrix;
  TFPoint FStartPoint;
  std::string FText;
  std::u16string FUnicodeText;
  TkvTextProperties FProperties;
  // Held in place, not as a style item of its own: one block less for every text.
  TkvTableRef FStyle;
  std::unique_ptr<TkvTextParse> FTextParse;
  std::unique_ptr<TRare> FRare;
  float FRotation = 0;
  uint8_t FHAlign = 0;
  uint8_t FVAlign = 0;

private:
  void SetTextFlag(TkvInternalTextFlag AFlag, bool Value) {
    SetInternalTextFlags(Value ? GetInternalTextFlags().Include(AFlag)
                               : GetInternalTextFlags().Exclude(AFlag));
  }
  void StyleChanged();
  static constexpr uint8_t cSHXTextIsText = 0x80;
  // PrepareGeometry made what the next Loaded would make.
  static constexpr uint8_t cGeometryReady = 0x40;
  static constexpr uint8_t cPrivateBits = cSHXTextIsText | cGeometryReady;
  uint8_t FInternalFlags = 0;
  bool FNotifyStyle = true;
};

// Enters the text classes in the type registry; part of the model's start-up.
void RegisterTextClasses();
