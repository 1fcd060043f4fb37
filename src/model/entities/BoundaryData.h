#pragma once
// The boundary paths of one fill entity, and the builder that chains their edges into the closed
// point lists the fill is drawn and clipped with.
#include <memory>
#include <vector>

#include "model/DXFEntity.h"
#include "model/entities/PolyPolygon.h"
#include "model/kv2DCurve.h"

class TkvCADBoundaryData : public TkvDXFEntity {
  KV_ENTITY_CLASS(TkvCADBoundaryData)
public:
  KV_ENTITY_XML_FORM
  // Path flag bits that the builder tests; the others are carried for the writers.
  static constexpr uint8_t cPathDerived = 4;
  static constexpr uint8_t cPathTextBox = 8;
  static constexpr uint8_t cPathNotClosed = 128;

  // A slot may be empty: the builder stops at the first empty one.
  using TPaths = std::vector<std::unique_ptr<Tkv2DBoundaryList>>;

  const TPaths& GetBoundaries() const { return FBoundaries; }
  TPaths& Boundaries() { return FBoundaries; }

  // A new empty path of type AFlags, appended; the caller adds its edges.
  Tkv2DBoundaryList* AddBoundaryList(uint8_t AFlags);
  // Appends copies of the source's paths, skipping empty slots and paths without edges.
  void CopyBoundaries(const TkvCADBoundaryData& ABoundaryData);
  // Frees every path (AClearCapacity also releases the list's memory).
  void ClearBoundaries(bool AClearCapacity);
  // Replaces APolylines by one closed point list per accepted path: edges are generated, put in
  // chain order (reversed where they run the other way) and joined across gaps below 0.005; a
  // path that does not chain completely is split, its rest becoming the next path. Skipped: paths
  // without edges, with flag 128, and (for a solid fill) paths with flags above 31 without 4.
  // ATypes, when given, receives the flags of the path of every point list.
  void BuildPolylines(TkvDXFConverter* AConverter, TkvCADPolyPolygon::TBoundaries* APolylines,
                      bool ASolidFill, std::vector<uint8_t>* ATypes = nullptr);

  void GetXMLNodeName(std::string& AName) const override { AName = "Boundaries"; }
  void ReleaseLinks() override;
  void FreeOwnedData() override;
  void AssignEntity(const TkvDXFEntity* Source) override;

private:
  // Puts the edges of APath in chain order; answers the index of the last chained edge.
  static int32_t ChainEdges(Tkv2DBoundaryList& APath);

  TPaths FBoundaries;
};
