/*
 * Writes typed values as XML attributes and reads them back from text. The writer's methods all go
 * through Attribute, which adds the named attribute and hands out its value to fill, or null in
 * help mode. The XMLTextTo functions parse strictly and report a bad text by returning False. The
 * remaining functions find children and attributes by table id and record errors and processed
 * entities in the result node.
 */
#include "model/kvXMLForm.h"

#include <cmath>
#include <memory>

#include "foundation/kvColors.h"
#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"
#include "model/DXFConv.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

// The enumeration follows the table; these fix its places.
static_assert(xiSubEntities == cXMLIdSubEntities && xiDimTxt == 121 && xiPattrens == 143 &&
              xiIsPlotting == 188 && xiOriginalName == 213 && xiOriginalName + 1 == XMLClassNameId);

// The id indexes the table directly, without a range check.
std::string_view XMLIdName(TkvXMLId AId) {
  return XMLPropertyTable[AId].Name;
}

// ---- writer ------------------------------------------------------------------------------------

TkvXMLWriter::TkvXMLWriter(TkvNode* ANode, TkvXMLModes AMode)
    : FNode(ANode), FMode(AMode), FHelp(AMode.Contains(xmCallHelp)) {}

TkvData* TkvXMLWriter::Attribute(TkvXMLId AId) {
  // Made here rather than through AddAttribNV, which would give it a text value first.
  auto A = std::make_unique<TkvNodeAttrib>();
  A->StoreName(XMLIdName(AId));
  TkvData* Value = A->GetValueData();
  FNode->AddAttrib(std::move(A));
  // In help mode the attribute has been added by now, but the setters get null and write no value:
  // only the names appear.
  return FHelp ? nullptr : Value;
}

void TkvXMLWriter::Double(TkvXMLId AId, double AValue) {
  if (TkvData* V = Attribute(AId)) V->SetValueAsDouble(AValue);
}

void TkvXMLWriter::Int(TkvXMLId AId, int64_t AValue) {
  if (TkvData* V = Attribute(AId)) V->SetValueAsInt64(AValue);
}

void TkvXMLWriter::Bool(TkvXMLId AId, bool AValue) {
  if (TkvData* V = Attribute(AId)) V->SetValueAsBool(AValue);
}

void TkvXMLWriter::Point(TkvXMLId AId, const TFPoint& AValue) {
  if (TkvData* V = Attribute(AId)) V->SetValueAsFPoint(AValue);
}

void TkvXMLWriter::Str(TkvXMLId AId, std::string_view AValue) {
  if (TkvData* V = Attribute(AId)) V->SetValueAsStr(AValue);
}

void TkvXMLWriter::Color(TkvXMLId AId, const TkvColorCAD& AValue) {
  if (TkvData* V = Attribute(AId)) V->SetValueAsColorCAD(AValue);
}

void TkvXMLWriter::Handle(TkvXMLId AId, uint64_t AValue) {
  if (TkvData* V = Attribute(AId)) V->SetValueAsHandle(AValue);
}

void TkvXMLWriter::Remove(TkvXMLId AId) {
  FNode->RemoveAttributeByName(XMLIdName(AId), true);
}

TkvNode* TkvXMLWriter::Child(TkvXMLId AId) {
  return FNode->AddChildNV(XMLIdName(AId));
}

// ---- text forms --------------------------------------------------------------------------------

namespace {

std::string_view Trim(std::string_view S) {
  // Drops control characters as well as blanks. Without the unsigned cast, UTF-8 bytes from 0x80
  // up could count as negative and be trimmed too.
  while (!S.empty() && uint8_t(S.front()) <= ' ')
    S.remove_prefix(1);
  while (!S.empty() && uint8_t(S.back()) <= ' ')
    S.remove_suffix(1);
  return S;
}

bool SameAsciiText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z') X = char(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z') Y = char(Y - 'A' + 'a');
    if (X != Y) return false;
  }
  return true;
}

} // namespace

bool XMLTextToDouble(std::string_view AText, double& AValue) {
  double V = 0;
  // Parsed into a local, so AValue keeps its old content on failure; infinities and NaN are
  // refused.
  if (!TryStrToFloat(Trim(AText), V, '.') || !std::isfinite(V)) return false;
  AValue = V;
  return true;
}

bool XMLTextToInt(std::string_view AText, int64_t& AValue) {
  AText = Trim(AText);
  int64_t V = 0;
  // Tried first because a double holds whole numbers exactly only up to 2^53; larger ones would
  // lose digits on the way through the float form.
  if (TryStrToInt64(AText, V)) {
    AValue = V;
    return true;
  }
  // A whole number written as a float ("3.0") is still that number.
  double D = 0;
  // The limit of 9.0e18 lies below 2^63, about 9.22e18, so the cast that follows is in range.
  // "3.5" fails the comparison with its truncated value.
  if (!TryStrToFloat(AText, D, '.') || !std::isfinite(D) || D != std::trunc(D) || D < -9.0e18 ||
      D > 9.0e18)
    return false;
  AValue = int64_t(D);
  return true;
}

bool XMLTextToBool(std::string_view AText, bool& AValue) {
  AText = Trim(AText);
  if (Utf8SameText(AText, "true") || AText == "1") {
    AValue = true;
    return true;
  }
  if (Utf8SameText(AText, "false") || AText == "0") {
    AValue = false;
    return true;
  }
  return false;
}

// One to three coordinates are accepted and the absent ones are 0: "1,2" gives (1, 2, 0). AValue
// is written only once the whole text has been parsed.
bool XMLTextToPoint(std::string_view AText, TFPoint& AValue) {
  double C[3] = {0, 0, 0};
  size_t Start = 0;
  for (int I = 0; I < 3; ++I) {
    const size_t Comma = AText.find(',', Start);
    const std::string_view Part = AText.substr(
        Start, Comma == std::string_view::npos ? std::string_view::npos : Comma - Start);
    if (!XMLTextToDouble(Part, C[I])) return false;
    if (Comma == std::string_view::npos) {
      AValue = {C[0], C[1], C[2]};
      return true;
    }
    Start = Comma + 1;
  }
  return false; // more than three coordinates
}

// Checks kind and value itself before StrToColorCAD sees the text: "0;256;" passes, "0;257;" does
// not. The album part is not checked here.
bool XMLTextToColorCAD(std::string_view AText, TkvColorCAD& AValue) {
  // "kind;value;album": an index 0..256 or an RGB colour.
  const size_t First = AText.find(';');
  if (First == std::string_view::npos) return false;
  int64_t Kind = 0;
  if (!XMLTextToInt(AText.substr(0, First), Kind) || Kind < 0 || Kind > 1) return false;
  const size_t Second = AText.find(';', First + 1);
  const std::string_view Value = Trim(AText.substr(
      First + 1, Second == std::string_view::npos ? std::string_view::npos : Second - First - 1));
  if (Value.empty()) return false;
  if (Kind == 0) {
    int64_t Index = 0;
    if (!XMLTextToInt(Value, Index) || Index < 0 || Index > 256) return false;
  } else {
    int64_t RGB = 0;
    std::string Hex(Value);
    // The number parser takes "$" as its hexadecimal mark, so "#FF8000" is read as "$FF8000". An
    // RGB value without either mark is refused.
    if (Hex[0] == '#') Hex[0] = '$';
    if (Hex[0] != '$' || !TryStrToInt64(Hex, RGB) || RGB < 0 || RGB > 0xFFFFFF) return false;
  }
  try {
    StrToColorCAD(AText, AValue);
  } catch (const EConvertError&) {
    return false;
  }
  return true;
}

// Takes three forms: hexadecimal after "$", so "$1F" is 31; an extended handle, known by its "@";
// and plain decimal digits.
bool XMLTextToHandle(TkvDXFConverter* ADocument, std::string_view AText, uint64_t& AValue) {
  AText = Trim(AText);
  if (AText.empty()) return false;
  if (AText.front() == '$') {
    if (AText.size() < 2) return false;
    for (char C : AText.substr(1))
      if (!std::isxdigit(uint8_t(C))) return false;
    // 17 characters are the "$" and 16 digits, all that 64 bits can hold.
    return AText.size() <= 17 && TryStrToUInt64(AText, AValue);
  }
  if (AText.find('@') != std::string_view::npos) {
    // Without a document an extended handle still counts as well formed, with the value 0.
    AValue = ADocument ? ADocument->RestoreExtendedHandle(std::string(AText)) : 0;
    return true;
  }
  // Keeps signs and other number forms away from the conversion.
  for (char C : AText)
    if (C < '0' || C > '9') return false;
  return TryStrToUInt64(AText, AValue);
}

// ---- reading -----------------------------------------------------------------------------------

std::string TkvXMLValue::Text() const {
  return FNode ? FNode->GetValueAsStr() : std::string();
}

// Returns 1 even when there is no result to write to, so the refusal still reaches the caller.
int32_t TkvXMLValue::Refuse(uint8_t ACode) const {
  if (FResult) TkvListObject::AddXMLError(FResult->GetResultNode(), 0, ACode, FNode);
  return 1;
}

void AddXMLResultNode(IkvResultNode* AResult, std::string_view AKind, const TkvDXFEntity* AEntity,
                      const TkvNodeSample* ASource) {
  TkvNode* Result = AResult ? AResult->GetResultNode() : nullptr;
  // Reporting is optional: without a result node or an entity nothing is added.
  if (!Result || !AEntity) return;
  TkvNode* N = Result->AddChildNV(AKind);
  N->AddAttribNV(XMLIdName(xiHandle))->GetValueData()->SetValueAsHandle(AEntity->GetHandle());
  if (ASource && ASource->HasPosition()) {
    const TkvNodeSamplePosition P = ASource->GetPosition();
    N->AddAttribNV("Position")->GetValueData()->SetValueAsPoint(TPoint{P.X, P.Y});
  }
}

TkvNodeSample* XMLChildById(const TkvNodeSample* ANode, TkvXMLId AId) {
  return ANode ? ANode->GetChildByName(XMLIdName(AId)) : nullptr;
}

// Ignores the case of ASCII letters only; the first match wins, and null means none.
TkvNodeSample* FindXMLAttribute(const TkvNodeSample* ANode, TkvXMLId AId) {
  if (!ANode) return nullptr;
  const std::string_view Wanted = XMLIdName(AId);
  for (int32_t I = 0; I < ANode->GetAttributeNodesCount(); ++I) {
    TkvNodeSample* A = ANode->GetAttribNode(I);
    // Attributes keep their names interned: no copy is made to compare them.
    if (const auto* Attr = dynamic_cast<const TkvNodeAttrib*>(A)) {
      if (SameAsciiText(GetInternedNodeName(Attr->GetNameIndex()), Wanted)) return A;
    } else if (SameAsciiText(A->GetName(), Wanted)) {
      return A;
    }
  }
  return nullptr;
}
