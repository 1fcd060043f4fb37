#pragma once
// Helpers that free lists of heap objects or records. Each ignores a null list. AClear empties
// the list and releases its storage; otherwise only the count drops to 0 and capacity stays.
#include <cstdint>
#include <vector>

#include "foundation/kvConstsEnums.h"

namespace kvconsts_detail {
template <class T> void EmptyList(std::vector<T>& List, bool AClear) {
  List.clear();
  if (AClear) List.shrink_to_fit();
}
} // namespace kvconsts_detail

// Destroys every object, first to last.
template <class T> void FreeListObjects(std::vector<T*>* List, bool AClear) {
  if (!List) return;
  for (T*& Item : *List) {
    delete Item;
    Item = nullptr;
  }
  kvconsts_detail::EmptyList(*List, AClear);
}

// Heap records are released the same way as objects here.
template <class T> void FreeListRecords(std::vector<T*>* List, bool AClear) {
  FreeListObjects(List, AClear);
}

// Inner lists from last to first, their items from last to first, then the inner list itself.
template <class T> void FreeListOfObjectLists(std::vector<std::vector<T*>*>* List, bool AClear) {
  if (!List) return;
  for (auto It = List->rbegin(); It != List->rend(); ++It) {
    std::vector<T*>* Inner = *It;
    if (!Inner) continue;
    for (auto J = Inner->rbegin(); J != Inner->rend(); ++J)
      delete *J;
    delete Inner;
    *It = nullptr;
  }
  kvconsts_detail::EmptyList(*List, AClear);
}

template <class T> void FreeListOfRecordLists(std::vector<std::vector<T*>*>* List, bool AClear) {
  FreeListOfObjectLists(List, AClear);
}

template <class T> void FreeObjectList(std::vector<T*>*& List) {
  FreeListObjects(List, true);
  delete List;
  List = nullptr;
}

template <class T> void FreeRecordList(std::vector<T*>*& List) {
  FreeObjectList(List);
}

template <class T> void FreeListOfObjectListsAndNil(std::vector<std::vector<T*>*>*& List) {
  FreeListOfObjectLists(List, true);
  delete List;
  List = nullptr;
}

template <class T> void FreeListOfRecordListsAndNil(std::vector<std::vector<T*>*>*& List) {
  FreeListOfObjectListsAndNil(List);
}

// The variable is cleared before the object goes, so a destructor never sees a dangling one.
template <class T> void FreeAndNilObject(T*& Obj) {
  T* Tmp = Obj;
  Obj = nullptr;
  delete Tmp;
}

template <class T> void FreeMemAndNil(T*& P) {
  FreeAndNilObject(P);
}

// cmAppend appends Source's items to Dest; cmCopy makes Dest a copy of Source.
template <class T>
void CopyTList(std::vector<T>& Dest, const std::vector<T>& Source, TkvCopyMode Mode) {
  if (Mode == cmCopy) {
    if (&Dest != &Source) Dest.assign(Source.begin(), Source.end());
    return;
  }
  if (&Dest == &Source) {
    const std::vector<T> Copy(Source);
    Dest.insert(Dest.end(), Copy.begin(), Copy.end());
  } else {
    Dest.insert(Dest.end(), Source.begin(), Source.end());
  }
}

// Destroys the object (a T) attached to every line of a string list and clears the slot; the
// lines stay unless AClear.
template <class T, class TStrings> void FreeStringListObjects(TStrings* List, bool AClear) {
  if (!List) return;
  for (int32_t I = 0; I < List->Count(); ++I) {
    delete static_cast<T*>(List->GetObject(I));
    List->PutObject(I, nullptr);
  }
  if (AClear) List->Clear();
}
