#pragma once
// The one-line text form and the XML form of the typed value lists.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/kvListsBase.h"

class TkvNodeSample;

// The name under which a list type is written ("Double", "FPoint" ...); empty for the list types
// that have no XML form (ltNil, ltHashItem).
std::string_view GetListTypeName(TkvListType AType);

// The items separated by '|': points as "x,y,z", numbers in their shortest round-trip text,
// pointers as stable reference ids in hexadecimal (never their addresses).
std::string ToStr(const TkvBaseList& AList);
// Replaces the items by those of a text form; the number of parts read. Bad numbers read as 0.
int32_t FromStr(TkvBaseList& AList, std::string_view AValue);
// Adds the attributes "Type", "Count" and "Values" to an element; false (nothing written) for a
// list without type name or a node that is not an element.
bool ToXML(const TkvBaseList& AList, TkvNodeSample* ANode, std::string_view AItemName = "Item");
// Reads a list back from a node's "Type", "Count" and "Values" attributes and from its children
// (one item from each child's first attribute).
bool FromXML(TkvBaseList& AList, const TkvNodeSample* ANode);
