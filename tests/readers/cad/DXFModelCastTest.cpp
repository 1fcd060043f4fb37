/*
 * Holds ModelAs<T> to the answers of dynamic_cast. One entity of each of 17 classes, plus a null
 * pointer, is asked for as each of 17 target types, which makes 306 comparisons. A new shortcut in
 * ModelAs needs its class among the entities and its type among the targets to be covered.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "model/entities/Attrib.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Face3D.h"
#include "model/entities/MInsert.h"
#include "model/entities/MText.h"
#include "model/entities/Solid.h"
#include "model/entities/Spline.h"
#include "readers/cad/dxf/DXFModelCast.h"

namespace {

// Every answer of ModelAs<T> against dynamic_cast's, for every entity of AEntities.
template <class T> void ExpectCastsAgree(const std::vector<TkvDXFEntity*>& AEntities) {
  SCOPED_TRACE(typeid(T).name());
  for (TkvDXFEntity* E : AEntities) {
    // typeid applied to a dereferenced null pointer throws std::bad_typeid, so null gets a name of
    // its own.
    SCOPED_TRACE(E ? typeid(*E).name() : "null");
    EXPECT_EQ(ModelAs<T>(E), dynamic_cast<T*>(E));
  }
}

} // namespace

// The classes answered by a type comparison, their subclasses and other classes, as every target
// the readers ask for: the pointer must be dynamic_cast's, adjusted to the target, or null.
TEST(DXFModelCast, AnswersAsDynamicCast) {
  // Owns the entities; All below holds plain pointers into it, so Made has to stay alive through
  // the last comparison.
  std::vector<TkvEntityPtr<>> Made;
  Made.emplace_back(NewEntity<TkvDXFLine>());
  Made.emplace_back(NewEntity<TkvDXFPoint>());
  Made.emplace_back(NewEntity<TkvDXFCircle>());
  Made.emplace_back(NewEntity<TkvDXFArc>());
  Made.emplace_back(NewEntity<TkvDXFEllipse>());
  Made.emplace_back(NewEntity<TkvDXFLWPolyline>());
  Made.emplace_back(NewEntity<TkvDXFPolyline>());
  Made.emplace_back(NewEntity<TkvDXFVertex>());
  Made.emplace_back(NewEntity<TkvDXFInsert>());
  Made.emplace_back(NewEntity<TkvCADMInsert>());
  Made.emplace_back(NewEntity<TkvDXFText>());
  Made.emplace_back(NewEntity<TkvDXFAttdef>());
  Made.emplace_back(NewEntity<TkvDXFAttrib>());
  Made.emplace_back(NewEntity<TkvDXFMText>());
  Made.emplace_back(NewEntity<TkvDXFSolid>());
  Made.emplace_back(NewEntity<TkvDXF3dFace>());
  Made.emplace_back(NewEntity<TkvDXFSpline>());
  std::vector<TkvDXFEntity*> All{nullptr};
  for (const TkvEntityPtr<>& E : Made)
    All.push_back(E.get());
  ExpectCastsAgree<TkvDXFEntity>(All);
  // No entity is made of exactly this class or of TkvCADBasePolyline, so a match with either can
  // come only through a subclass.
  ExpectCastsAgree<TkvDXFPenLine>(All);
  ExpectCastsAgree<TkvDXFLine>(All);
  ExpectCastsAgree<TkvDXFPoint>(All);
  ExpectCastsAgree<TkvCADBasePolyline>(All);
  ExpectCastsAgree<TkvDXFCircle>(All);
  ExpectCastsAgree<TkvDXFArc>(All);
  ExpectCastsAgree<TkvDXFEllipse>(All);
  ExpectCastsAgree<TkvDXFPolyline>(All);
  // A const target must give the same answer as the plain one.
  ExpectCastsAgree<const TkvDXFPolyline>(All);
  ExpectCastsAgree<TkvDXFLWPolyline>(All);
  ExpectCastsAgree<TkvDXFVertex>(All);
  ExpectCastsAgree<TkvDXFInsert>(All);
  ExpectCastsAgree<TkvCADMInsert>(All);
  ExpectCastsAgree<TkvDXFText>(All);
  ExpectCastsAgree<TkvDXFAttdef>(All);
  ExpectCastsAgree<TkvDXFSolid>(All);
}
