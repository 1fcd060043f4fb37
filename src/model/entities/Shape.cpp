/*
 * Turns a shape name or number into placed strokes from an SHX shape file. Loading looks the shape
 * up in the document's SHX fonts, stores its number as a one-character text and lets the inherited
 * text code draw and measure it. The box starts in font units, so the matrix must be complete
 * before it is applied to the box.
 */
#include "model/entities/Shape.h"

#include <cmath>

#include "fonts/SHXFont.h"
#include "fonts/SHXFontList.h"
#include "foundation/kvGeometry.h"
#include "foundation/kvGeometryBox.h"
#include "foundation/kvGeometryMatrix.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/TextStyle.h"
#include "platform/Text.h"

KV_ENTITY_CLASS_IMPL(TkvDXFShape, TkvDXFText)

void TkvDXFShape::Init() {
  TkvDXFText::Init();
  Properties().FontName.clear();
  SetWinFont(false);
}

void TkvDXFShape::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFText::AssignEntity(Source);
  if (auto* S = dynamic_cast<const TkvDXFShape*>(Source)) {
    FShapeName = S->FShapeName;
    FShapeNumber = S->FShapeNumber;
  }
}

void TkvDXFShape::EncodeText(const std::string& AText, int32_t ACodePage, std::string& S) const {
  S.clear();
  // Works on code points, not UTF-8 bytes: shape 200 takes two bytes in the stored text but comes
  // out as the single byte 200.
  for (char32_t C : Utf8ToUtf32(AText))
    S += char(C & 0xFF);
}

std::string TkvDXFShape::GetSHXFont() const {
  if (const TkvDXFStyle* Style = GetStyle()) return Utf8UpperCase(Style->GetPrimaryFontName());
  return TkvDXFText::GetSHXFont();
}

void TkvDXFShape::Loaded(TkvDXFConverter* AConverter) {
  // The text's own load (codes, fonts, justification) does not apply to a shape.
  TkvDXFCustomVertex::Loaded(AConverter);
  // A shape without a font or strokes returns early and keeps this bad box.
  FBox = BadFRect;
  FStartPoint = GetPoint();
  FMatrix = IdentityMatrix;
  ApplyObliqueShear();
  TkvSHXFontList* Fonts = kvDoc::GetSHXFonts(AConverter);
  const TkvDXFStyle* Style = GetStyle();
  std::string F = Style ? Utf8UpperCase(Style->GetPrimaryFont()) : std::string();
  if (Fonts) Fonts->FindShape(FShapeNumber, FShapeName, F);
  SetSHXFontFileName(F);
  if (FShapeNumber != 0) SetText(CodePointToUtf8(FShapeNumber));
  SetSHXText(FText);
  if (Properties().FontName.empty()) return;
  TkvSHXPointList Strokes;
  TkvFontParams Params;
  const int32_t CodePage = kvDoc::GetCodePage(AConverter);
  GetSHXLines(GetSHXText(), {}, CodePage, Fonts, Strokes, Params);
  if (Strokes.empty()) return;
  MeasureSHXText(GetSHXText(), {}, Params, Fonts, CodePage);
  FBox = {Params.Left, Params.Top, 0, Params.Right, Params.Bottom, 0};
  const double H = GetHeight();
  // Scale, then rotation, then insertion point: translating last keeps the start point unscaled.
  // With height 5 and scale 2, X grows by 10 and Y by 5.
  FMatrix = MultiplyMatrices(FMatrix, MakeScaleMatrix(GetScale() * H, H, 1));
  FMatrix = MultiplyMatrices(FMatrix, ExtrusionRotationToMatrix(Extrusion(), FRotation));
  FMatrix = MultiplyMatrices(FMatrix, MakeTranslationMatrixByPoint(FStartPoint));
  TransformBox(FBox, FMatrix);
}
