/*
 * Turns typed lists into one-line text or element attributes and back. The list's concrete class
 * is found at run time by With, which passes it to a generic lambda; the overloads of ItemText and
 * ItemFromText then pick the format for its item type. ToXML stores the result of ToStr in one
 * attribute, and FromXML hands that attribute to FromStr before it appends items from child nodes.
 */
#include "foundation/kvListsXML.h"

#include <algorithm>
#include <vector>

#include "foundation/kvLists.h"
#include "foundation/kvXMLData.h"
#include "foundation/kvXMLNodes.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

std::string PointText(const TFPoint& P) {
  return FloatToStrDot(P.X) + "," + FloatToStrDot(P.Y) + "," + FloatToStrDot(P.Z);
}

void* PointerFromText(std::string_view S) {
  uint64_t Id = 0;
  // The "$" prefix makes the number parse as hexadecimal, matching what ItemText writes for
  // pointers. Text that does not parse gives null.
  return TryStrToUInt64("$" + std::string(S), Id) ? FindPointerByRefId(Id) : nullptr;
}

// Calls F with the concrete list; false for a list of no known item kind.
template <class TList, class F> bool With(TList& AList, F&& Fn) {
  using B = std::conditional_t<std::is_const_v<TList>, const TkvBaseList, TkvBaseList>;
  B& L = AList;
  auto Try = [&](auto* Typed) {
    if (!Typed) return false;
    Fn(*Typed);
    return true;
  };
  using std::conditional_t;
  // The casts are tried in turn and the || chain stops at the first that fits, so Fn runs at most
  // once. A new item kind needs a line here as well as its own ItemText and ItemFromText
  // overloads.
  return Try(dynamic_cast<conditional_t<std::is_const_v<TList>, const TFPointList, TFPointList>*>(
             &L)) ||
         Try(dynamic_cast<
             conditional_t<std::is_const_v<TList>, const TF2DPointList, TF2DPointList>*>(&L)) ||
         Try(dynamic_cast<
             conditional_t<std::is_const_v<TList>, const TkvDoubleList, TkvDoubleList>*>(&L)) ||
         Try(dynamic_cast<
             conditional_t<std::is_const_v<TList>, const TkvSingleList, TkvSingleList>*>(&L)) ||
         Try(dynamic_cast<conditional_t<std::is_const_v<TList>, const TkvInt64List, TkvInt64List>*>(
             &L)) ||
         Try(dynamic_cast<
             conditional_t<std::is_const_v<TList>, const TkvIntegerList, TkvIntegerList>*>(&L)) ||
         Try(dynamic_cast<
             conditional_t<std::is_const_v<TList>, const TkvPointerList, TkvPointerList>*>(&L));
}

std::string ItemText(const TFPoint& P) {
  return PointText(P);
}
std::string ItemText(const TF2DPoint& P) {
  // A 2D point is written with a third coordinate of 0, so both point kinds share one text form;
  // reading drops it again through Point2D.
  return PointText({P.X, P.Y, 0});
}
std::string ItemText(double V) {
  return FloatToStrDot(V);
}
std::string ItemText(float V) {
  return FloatToStrDot(V);
}
std::string ItemText(int64_t V) {
  return IntToStr(V);
}
std::string ItemText(int32_t V) {
  return IntToStr(V);
}
std::string ItemText(void* V) {
  // Null is written as reference id 0.
  return IntToHex(V ? GetPointerRefId(V) : 0, 1);
}

void ItemFromText(std::string_view S, TFPoint& V) {
  V = StrToFPointDot(S);
}
void ItemFromText(std::string_view S, TF2DPoint& V) {
  V = StrToFPointDot(S).Point2D();
}
void ItemFromText(std::string_view S, double& V) {
  V = StrToDoubleDot(S);
}
void ItemFromText(std::string_view S, float& V) {
  V = float(StrToDoubleDot(S));
}
void ItemFromText(std::string_view S, int64_t& V) {
  V = StrToInt64Def(S, 0);
}
void ItemFromText(std::string_view S, int32_t& V) {
  V = StrToIntDef(S, 0);
}
void ItemFromText(std::string_view S, void*& V) {
  V = PointerFromText(S);
}

std::vector<std::string_view> SplitParts(std::string_view AValue) {
  std::vector<std::string_view> Parts;
  // Empty text means no items, not one empty item. Otherwise there is one part more than there are
  // separators: "1||2" gives "1", "" and "2", and a trailing '|' adds an empty last part.
  if (AValue.empty()) return Parts;
  size_t Start = 0;
  while (true) {
    size_t P = AValue.find('|', Start);
    Parts.push_back(AValue.substr(Start, P == std::string_view::npos ? P : P - Start));
    if (P == std::string_view::npos) break;
    Start = P + 1;
  }
  return Parts;
}

} // namespace

std::string_view GetListTypeName(TkvListType AType) {
  switch (AType) {
  case ltList:
    return "List";
  case ltFPoint:
    return "FPoint";
  case ltF2DPoint:
    return "F2DPoint";
  case ltDouble:
    return "Double";
  case ltSingle:
    return "Single";
  case ltFloat:
    return "Float";
  case ltInt64:
    return "Int64";
  case ltInteger:
    return "Integer";
  case ltPointer:
    return "Pointer";
  default:
    return {};
  }
}

std::string ToStr(const TkvBaseList& AList) {
  std::string S;
  With(AList, [&](const auto& L) {
    for (int32_t i = 0; i < L.GetCount(); ++i) {
      if (i > 0) S += '|';
      S += ItemText(L.GetItem(i));
    }
  });
  return S;
}

int32_t FromStr(TkvBaseList& AList, std::string_view AValue) {
  const std::vector<std::string_view> Parts = SplitParts(AValue);
  With(AList, [&](auto& L) {
    using T = typename std::remove_reference_t<decltype(L)>::TItem;
    // The items are parsed into a separate array first, so the list is replaced in one step.
    std::vector<T> Items(Parts.size());
    for (size_t i = 0; i < Parts.size(); ++i)
      ItemFromText(Parts[i], Items[i]);
    const bool Sorted = L.GetSorted();
    // Sorting is switched off while the items are assigned in text order and switched on again
    // afterwards, so the list ends with the sorted state it came with.
    L.SetSorted(false);
    L.AssignArray(std::span<const T>(Items));
    if (Sorted) L.SetSorted(true);
  });
  // Counts the parts of the text, even when With found no matching list class and stored nothing.
  return int32_t(Parts.size());
}

bool ToXML(const TkvBaseList& AList, TkvNodeSample* ANode, std::string_view AItemName) {
  const std::string_view TypeName = GetListTypeName(AList.GetListType());
  auto* Element = dynamic_cast<TkvNode*>(ANode);
  // Tested before the first attribute is added, so a refusal leaves the node untouched.
  if (TypeName.empty() || !Element || Element->GetNodeType() != ntElement) return false;
  Element->AddAttribNV("Type", TypeName);
  Element->AddAttribNV("Count", IntToStr(AList.GetCount()));
  Element->AddAttribNV("Values", ToStr(AList));
  return true;
}

bool FromXML(TkvBaseList& AList, const TkvNodeSample* ANode) {
  const std::string_view TypeName = GetListTypeName(AList.GetListType());
  if (TypeName.empty() || !ANode) return false;
  // A missing "Type" is accepted. A different one is refused here, before SetCount(0), so the list
  // then keeps its items.
  if (const TkvNodeSample* Type = ANode->GetAttributeByName("Type"))
    if (!Utf8SameText(Type->GetValueAsStr(), TypeName)) return false;
  AList.SetCount(0);
  const TkvNodeSample* Values = ANode->GetAttributeByName("Values");
  const std::string ValuesText = Values ? Values->GetValueAsStr() : std::string();
  int64_t Capacity = ANode->GetChildNodesCount();
  if (const TkvNodeSample* Count = ANode->GetAttributeByName("Count")) {
    // The stated count only sizes the block; it is never trusted beyond what the node holds.
    const int64_t Stated = StrToInt64Def(Count->GetValueAsStr(), 0);
    // The most items the node can supply: separators plus one, plus one per child. For "1|2|3" and
    // 2 children that is 2 + 1 + 2 = 5, so a stated count of 1000000 reserves just 5.
    const int64_t Held = int64_t(std::count(ValuesText.begin(), ValuesText.end(), '|')) + 1 +
                         ANode->GetChildNodesCount();
    Capacity = std::clamp<int64_t>(Stated, 0, Held);
  }
  AList.SetCapacity(int32_t(Capacity));
  // Must run before the children are read, because FromStr replaces the items while the loop below
  // adds to them.
  if (Values) FromStr(AList, ValuesText);
  With(AList, [&](auto& L) {
    using T = typename std::remove_reference_t<decltype(L)>::TItem;
    for (int32_t i = 0; i < ANode->GetChildNodesCount(); ++i) {
      const TkvNodeSample* Child = ANode->GetChildNode(i);
      T Item{};
      // A child without attributes still adds an item, holding the zero value of its type.
      if (Child->GetAttributeNodesCount() > 0)
        ItemFromText(Child->GetAttribNode(0)->GetValueAsStr(), Item);
      L.Add(Item);
    }
  });
  return true;
}
