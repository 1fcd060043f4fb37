/*
 * Converts between a field's code text and its separate parts on load, copies trees of fields and
 * keeps child links valid. Children are plain pointers to fields owned elsewhere, so copying hands
 * each new child to the source's owner, and the field list removes a departing field from the
 * child lists of those it still holds.
 */
#include "model/entities/Field.h"

#include <algorithm>

#include "foundation/ExtData.h"
#include "foundation/Properties.h"
#include "foundation/kvNumberTextEdit.h"
#include "platform/Text.h"

namespace {

void TrimRight(std::string& S) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and being
  // trimmed.
  while (!S.empty() && uint8_t(S.back()) <= ' ')
    S.pop_back();
}

} // namespace

KV_ENTITY_CLASS_IMPL(TkvDXFField, TkvDXFOwneredItem)

TkvDXFField::TkvDXFField()
    : FCache(std::make_unique<TkvCADExtendedData>()),
      FDataSet(std::make_unique<TkvCADExtendedData>()) {}

TkvDXFField::~TkvDXFField() = default;

void TkvDXFField::ReleaseLinks() {
  TkvDXFOwneredItem::ReleaseLinks();
  FChildFields.clear();
  if (FCache) FCache->ClearData();
  if (FDataSet) FDataSet->ClearData();
  FObjectIDs.clear();
}

void TkvDXFField::FreeOwnedData() {
  TkvDXFOwneredItem::FreeOwnedData();
  FChildFields = {};
  FCache.reset();
  FDataSet.reset();
  FObjectIDs = {};
}

void TkvDXFField::AssignEntity(const TkvDXFEntity* Source) {
  TkvDXFOwneredItem::AssignEntity(Source);
  std::vector<const TkvDXFField*> Path;
  AssignField(dynamic_cast<const TkvDXFField*>(Source), Path);
}

// APath holds the sources on the way down from the first one. If A has child B and B has child A,
// B is copied with the path A, B, and A is then skipped. Each call removes its own entry at the
// end, so a field reached through two branches is copied for both.
void TkvDXFField::AssignField(const TkvDXFField* S, std::vector<const TkvDXFField*>& APath) {
  if (!S || S == this) return;
  APath.push_back(S);
  if (FCache && S->FCache) FCache->AssignData(*S->FCache);
  if (FDataSet && S->FDataSet) FDataSet->AssignData(*S->FDataSet);
  // The children are copied into the source's field list. A field in no list has nobody to own
  // copies: it refers to the source's children (children are never owned by a field).
  FChildFields.clear();
  TkvDXFEntity* Owner = S->GetOwner();
  for (TkvDXFField* C : S->FChildFields) {
    // A field that is its own ancestor (a corrupt file) is not copied again.
    if (!C || C == this || std::find(APath.begin(), APath.end(), C) != APath.end()) continue;
    if (!Owner) {
      FChildFields.push_back(C);
      continue;
    }
    auto Copy = MakeEntity<TkvDXFField>();
    // Only the base part is assigned here: the virtual AssignEntity would start a new path and
    // lose the check for cycles.
    Copy->TkvDXFOwneredItem::AssignEntity(C);
    Copy->AssignField(C, APath);
    if (TkvDXFField* P = AddChild(Owner, std::move(Copy))) FChildFields.push_back(P);
  }
  FEvaluatorID = S->FEvaluatorID;
  FExpression = S->FExpression;
  FFieldCode = S->FFieldCode;
  FFormat2Digits = S->FFormat2Digits;
  FObjectIDs = S->FObjectIDs;
  FOverflowFieldCode = S->FOverflowFieldCode;
  APath.pop_back();
}

void TkvDXFField::Loaded(TkvDXFConverter* AConverter) {
  TkvDXFOwneredItem::Loaded(AConverter);
  if (FFieldCode.empty()) {
    std::string C;
    // Builds the code from its parts: evaluator AcVar, expression Date and the two-digit flag give
    // \AcVar (Date) \f. An AcExpr expression gets no added parentheses.
    if (FEvaluatorID.rfind("Ac", 0) == 0) C = "\\" + FEvaluatorID;
    if (!C.empty()) C += ' ';
    C += FEvaluatorID == "AcExpr" ? FExpression : "(" + FExpression + ")";
    if (FFormat2Digits) C += " \\f";
    if (!FOverflowFieldCode.empty()) C += " \"" + FOverflowFieldCode + "\"";
    FFieldCode = C;
    return;
  }
  std::string E(TrimView(FFieldCode));
  // The code is taken apart from its end. The quoted overflow text goes first, since the \f test
  // looks only at the last two characters.
  if (!FOverflowFieldCode.empty())
    if (const size_t P = E.find("\"" + FOverflowFieldCode + "\""); P != std::string::npos) {
      E.resize(P);
      TrimRight(E);
    }
  if (E.size() >= 2 && E.compare(E.size() - 2, 2, "\\f") == 0) {
    E.resize(E.size() - 2);
    TrimRight(E);
    FFormat2Digits = true;
  }
  if (!FEvaluatorID.empty())
    if (const size_t P = E.find(FEvaluatorID); P != std::string::npos) {
      // Everything up to and including the evaluator goes, the leading backslash too.
      E.erase(0, P + FEvaluatorID.size());
      // If only blanks remain, the search gives npos and min turns that into the full length,
      // emptying E.
      E.erase(0, std::min(E.size(), E.find_first_not_of(" \t")));
    }
  std::string Stripped;
  StripParentheses(E, Stripped);
  FExpression = std::string(TrimView(Stripped));
}

std::string TkvDXFField::EntName() const {
  return TkvDXFOwneredItem::EntName() + " " + FFieldCode;
}

bool TkvDXFField::GetCachedText(std::string& AText) const {
  const int32_t I = FCache ? FCache->IndexOfCode(301) : -1;
  if (I < 0) return false;
  const int32_t K = FCache->GetUseCode() ? 301 : I; // the getters take codes in that mode
  // An item of code 301 that is not a string gives an empty text and still True.
  AText = FCache->GetDataType(K) == edtString ? FCache->GetDataString(K) : std::string();
  return true;
}

// ---- TkvDXFFieldList ----

KV_ENTITY_CLASS_IMPL(TkvDXFFieldList, TkvDXFDictionary)

void TkvDXFFieldList::ChildNotify(TkvDXFEntity* AEntity, TListNotification AAction) {
  TkvDXFDictionary::ChildNotify(AEntity, AAction);
  if (AAction == lnAdded || !AEntity) return;
  for (int32_t I = GetCount() - 1; I >= 0; --I)
    if (auto* F = dynamic_cast<TkvDXFField*>(GetEntity(I))) {
      auto& L = F->ChildFields();
      L.erase(std::remove(L.begin(), L.end(), AEntity), L.end());
    }
}
