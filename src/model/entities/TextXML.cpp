// The XML form of the text family: texts and shapes, multi-line texts, attribute definitions and
// attributes, text styles and tolerances.
#include "fonts/MVFont.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFContainers.h"
#include "model/DXFEntityDocument.h"
#include "model/entities/Attrib.h"
#include "model/entities/MText.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Tolerance.h"
#include "model/kvXMLForm.h"

namespace {

// The text style of that name, looked up only; nullptr when there is none.
TkvDXFEntity* FindTextStyle(TkvDXFConverter* ADocument, const std::string& AName) {
  // An empty name skips the search. Any name that is not found gives null, which the callers pass
  // straight on to SetStyle.
  TkvDXFEntity* Table = AName.empty() ? nullptr : kvDoc::GetSection(ADocument, csStyles);
  return Table ? dynamic_cast<TkvDXFStyle*>(Table->FindEntByName(AName)) : nullptr;
}

// In help mode the attribute is written with an empty value even without a style, so that it is
// still listed. Otherwise a text without a style gets no attribute.
void PutStyleName(TkvXMLWriter& W, const TkvDXFStyle* AStyle) {
  if (W.Help())
    W.Str(xiStyleName, {});
  else if (AStyle)
    W.Str(xiStyleName, AStyle->GetName());
}

} // namespace

// ---- TkvDXFText --------------------------------------------------------------------------------

int32_t TkvDXFText::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // The base class writes its attributes first, and its result is returned unchanged. A null node
  // ends the method after that call, before a writer is built on it.
  const int32_t R = TkvDXFCustomVertex::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Double(xiHeight, GetHeight());
  W.Double(xiRotation, GetRotation());
  W.Double(xiWidthFactor, GetScale());
  W.Double(xiObliqueAngle, GetObliqueAngle());
  W.Str(xiText, GetText());
  PutStyleName(W, GetStyle());
  return R;
}

// The result -1 means that the attribute is not known here. The base class is asked first and any
// other result is final, so an id that the base handles does not reach the switch below. Derived
// classes such as TkvDXFAttdef rely on the -1 to try their own attributes next.
int32_t TkvDXFText::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                  IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFCustomVertex::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiHeight:
    return V.Double([&](double H) { SetHeight(H); });
  case xiRotation:
    return V.Double([&](double A) { SetRotation(A); });
  case xiObliqueAngle:
    return V.Double([&](double A) { SetObliqueAngle(A); });
  case xiText:
    return V.Str([&](const std::string& S) { SetText(S); });
  case xiStyleName:
    // The name is resolved while the attribute is being read, so the style must already be in the
    // document's style table at that moment.
    return V.Str([&](const std::string& S) { SetStyle(FindTextStyle(GetConverter(), S)); });
  case xiWidthFactor:
    return V.Double([&](double F) { SetScale(F); });
  default:
    return -1;
  }
}

// ---- TkvDXFMText, TkvDXFTolerance --------------------------------------------------------------

int32_t TkvDXFMText::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  // The multi-line text builds on the insert's attributes, not on those of the single-line text,
  // so height and style name are written again here.
  const int32_t R = TkvDXFInsert::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Double(xiHeight, GetHeight());
  PutStyleName(W, GetStyle());
  W.Double(xiRectWidth, GetRectWidth());
  // The content goes under xiTextValue, whereas the single-line text uses xiText. FromXMLAttrib
  // below has to use the same id.
  W.Str(xiTextValue, GetText());
  return R;
}

int32_t TkvDXFMText::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  // Tested before the base call, since the insert would otherwise get to see the id. Returning 0
  // instead of -1 ends the search for a handler without changing anything.
  if (AId.Id == xiBlockName) return 0; // the block is the text's own
  const int32_t R = TkvDXFInsert::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiHeight:
    return V.Double([&](double H) { SetHeight(H); });
  case xiStyleName:
    return V.Str([&](const std::string& S) { SetStyle(FindTextStyle(GetConverter(), S)); });
  case xiRectWidth:
    return V.Double([&](double W) { SetRectWidth(W); });
  case xiTextValue:
    return V.Str([&](const std::string& S) { SetText(S); });
  default:
    return -1;
  }
}

int32_t TkvDXFTolerance::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFMText::ToXMLNode(ANode, AMode);
  // Adds one attribute to those of the multi-line text; the temporary writer lives just for this
  // statement.
  if (ANode) TkvXMLWriter(ANode, AMode).Double(xiDimScaleOverall, GetDimScaleOverall());
  return R;
}

int32_t TkvDXFTolerance::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                       IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFMText::FromXMLAttrib(AId, ANode, AResult, AKind);
  // Goes on only if no base class took the attribute and it is the overall scale. For other ids
  // the base result, -1 included, is returned as it is.
  if (R != -1 || AId.Id != xiDimScaleOverall) return R;
  return TkvXMLValue(ANode, AResult).Double([&](double S) { SetDimScaleOverall(S); });
}

// ---- TkvDXFAttdef (and attributes) -------------------------------------------------------------

int32_t TkvDXFAttdef::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFText::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  // The base call above has just written xiText, so the removal must come after it. Tag and value
  // take its place.
  W.Remove(xiText);
  W.Str(xiTag, GetTag());
  W.Str(xiValue, GetValue());
  return R;
}

int32_t TkvDXFAttdef::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                    IkvResultNode* AResult, uint8_t AKind) {
  // Has to precede the base call, which would pass the attribute to SetText.
  if (AId.Id == xiText) return 0; // the tag or the value is the text
  const int32_t R = TkvDXFText::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  // Tag and value are tried after the base class has declined, so height, rotation and style name
  // are still handled by TkvDXFText.
  if (AId.Id == xiTag) return V.Str([&](const std::string& S) { SetTag(S); });
  if (AId.Id == xiValue) return V.Str([&](const std::string& S) { SetValue(S); });
  return -1;
}

// ---- TkvDXFStyle -------------------------------------------------------------------------------

int32_t TkvDXFStyle::ToXMLNode(TkvNode* ANode, TkvXMLModes AMode) {
  const int32_t R = TkvDXFPenTableItem::ToXMLNode(ANode, AMode);
  if (!ANode) return R;
  TkvXMLWriter W(ANode, AMode);
  W.Double(xiWidthFactor, GetWidthFactor());
  W.Double(xiObliqueAngle, GetObliqueAngle());
  W.Int(xiTextGenFlags, GetTextGenFlags());
  W.Double(xiLastHeightUsed, GetLastHeightUsed());
  // The three font names are left out when empty, but help mode lists them regardless. The numeric
  // attributes are written in either case.
  if (W.Help() || !GetPrimaryFont().empty()) W.Str(xiPrimaryFont, GetPrimaryFont());
  if (W.Help() || !GetBigFont().empty()) W.Str(xiBigFont, GetBigFont());
  if (W.Help() || !GetFontName().empty()) W.Str(xiFontName, GetFontName());
  W.Double(xiFixedHeight, GetFixedHeight());
  W.Int(xiFontStyle, FontStylesToByte(GetFontStyle()));
  return R;
}

// Sets the plain fields and nothing more. The record in the font list and the face derived from a
// TrueType file come from Loaded, which therefore has to run after the attributes are read.
int32_t TkvDXFStyle::FromXMLAttrib(const TkvXMLIdRef& AId, TkvNodeSample* ANode,
                                   IkvResultNode* AResult, uint8_t AKind) {
  const int32_t R = TkvDXFPenTableItem::FromXMLAttrib(AId, ANode, AResult, AKind);
  if (R != -1) return R;
  const TkvXMLValue V(ANode, AResult);
  switch (AId.Id) {
  case xiObliqueAngle:
    return V.Double([&](double A) { SetObliqueAngle(A); });
  case xiBigFont:
    return V.Str([&](const std::string& S) { SetBigFont(S); });
  case xiFixedHeight:
    return V.Double([&](double H) { SetFixedHeight(H); });
  case xiFontName:
    return V.Str([&](const std::string& S) { SetFontName(S); });
  case xiFontStyle:
    // Any 32-bit number is accepted and just its low seven bits are used: 129 gives 1, and -1 sets
    // all seven.
    return V.Int(INT32_MIN, INT32_MAX,
                 [&](int64_t X) { SetFontStyle(TmvFontStyles::FromMask(uint64_t(X) & 0x7F)); });
  case xiLastHeightUsed:
    return V.Double([&](double H) { SetLastHeightUsed(H); });
  case xiPrimaryFont:
    return V.Str([&](const std::string& S) { SetPrimaryFont(S); });
  case xiTextGenFlags:
    // Keeps the low byte, the width of the field: 258 becomes 2, which GetBackward reports as
    // true.
    return V.Int(INT32_MIN, INT32_MAX, [&](int64_t X) { SetTextGenFlags(uint8_t(X & 0xFF)); });
  case xiWidthFactor:
    // No lower limit is applied at this point; Loaded later turns a factor below 1e-6 into 1.
    return V.Double([&](double F) { SetWidthFactor(F); });
  default:
    return -1;
  }
}
