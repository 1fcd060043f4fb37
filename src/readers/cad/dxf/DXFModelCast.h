#pragma once
// A reader's model object as one of its classes. The answer is dynamic_cast's; for the classes
// that most entities of a drawing are made of it comes from one comparison of the object's type
// instead of a walk of the class hierarchy, which the commits of every entity asked for several
// times.
#include <type_traits>
#include <typeinfo>

#include "model/DXFEntity.h"
#include "model/entities/Arc.h"
#include "model/entities/Insert.h"
#include "model/entities/LWPolyline.h"
#include "model/entities/Line.h"
#include "model/entities/Point.h"
#include "model/entities/Text.h"
#include "model/entities/Vertex.h"

namespace dxfcast {

// True when AEnt is exactly of class K; AResult is then what dynamic_cast<T*> gives.
template <class T, class K>
inline bool AnswerIfExactly(const std::type_info& AType, TkvDXFEntity* AEnt, T*& AResult) {
  if (&AType != &typeid(K)) return false;
  if constexpr (std::is_base_of_v<std::remove_cv_t<T>, K>)
    AResult = static_cast<K*>(AEnt);
  else
    AResult = nullptr;
  return true;
}

} // namespace dxfcast

template <class T> T* ModelAs(TkvDXFEntity* AEnt) {
  using namespace dxfcast;
  if (!AEnt) return nullptr;
  const std::type_info& Type = typeid(*AEnt);
  T* R = nullptr;
  if (AnswerIfExactly<T, TkvDXFLine>(Type, AEnt, R) ||
      AnswerIfExactly<T, TkvDXFLWPolyline>(Type, AEnt, R) ||
      AnswerIfExactly<T, TkvDXFCircle>(Type, AEnt, R) ||
      AnswerIfExactly<T, TkvDXFArc>(Type, AEnt, R) ||
      AnswerIfExactly<T, TkvDXFInsert>(Type, AEnt, R) ||
      AnswerIfExactly<T, TkvDXFText>(Type, AEnt, R) ||
      AnswerIfExactly<T, TkvDXFPolyline>(Type, AEnt, R) ||
      AnswerIfExactly<T, TkvDXFVertex>(Type, AEnt, R) ||
      AnswerIfExactly<T, TkvDXFPoint>(Type, AEnt, R))
    return R;
  return dynamic_cast<T*>(AEnt);
}
