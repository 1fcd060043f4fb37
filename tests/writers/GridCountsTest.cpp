// Multiple inserts saved as DXF and DWG by our writers and read back by our readers keep the
// row and column counts they were read with, however many cells these make.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WritersTestSupport.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/entities/MInsert.h"
#include "readers/cad/dwg/DWGImage.h"
#include "render/CADImage.h"

namespace {

// A grid of the block CELL (a line of half a unit), columns 1 and rows 2 apart, as DXF groups.
std::vector<std::string> GridDrawing(int32_t ACols, int32_t ARows) {
  std::istringstream Text("0 SECTION 2 BLOCKS 0 BLOCK 2 CELL 70 0 10 0 20 0 30 0 0 LINE 8 0 "
                          "10 0 20 0 30 0 11 0.5 21 0.5 31 0 0 ENDBLK 0 ENDSEC 0 SECTION "
                          "2 ENTITIES 0 INSERT 8 0 2 CELL 10 0 20 0 30 0 70 " +
                          std::to_string(ACols) + " 71 " + std::to_string(ARows) +
                          " 44 1 45 2 0 ENDSEC 0 EOF");
  std::vector<std::string> Groups;
  for (std::string G; Text >> G;)
    Groups.push_back(G);
  return Groups;
}

const TkvCADMInsert* GridOf(const TkvCADImage& APicture) {
  const TkvDXFBlock* Model = APicture.GetConverter()->GetModelSpaceBlock();
  return Model && Model->GetCount() == 1 ? dynamic_cast<const TkvCADMInsert*>(Model->GetEntity(0))
                                         : nullptr;
}

} // namespace

TEST(GridCounts, GridsKeepTheirCountsThroughDXFAndDWG) {
  struct TCase {
    int32_t Cols, Rows;
  } Cases[] = {{300, 300}, {10000, 10000}, {65535, 3}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Cols) + " x " + std::to_string(C.Rows));
    const kvtest::TDWGRoundTrip Trip = kvtest::DWGRoundTripOfGroups(GridDrawing(C.Cols, C.Rows));
    const std::unique_ptr<TkvCADImage> FromDXF =
        kvtest::ReadDrawing(kvtest::SaveDXF(Trip.Written.get()));
    const struct {
      const char* Name;
      const TkvCADImage* Picture;
    } Drawings[] = {{"as read", Trip.Written.get()},
                    {"DXF saved and read", FromDXF.get()},
                    {"DWG saved and read", Trip.Read.get()}};
    for (const auto& D : Drawings) {
      SCOPED_TRACE(D.Name);
      ASSERT_NE(D.Picture, nullptr);
      const TkvCADMInsert* M = GridOf(*D.Picture);
      ASSERT_NE(M, nullptr);
      EXPECT_EQ(M->GetNumCols(), C.Cols);
      EXPECT_EQ(M->GetNumRows(), C.Rows);
      EXPECT_DOUBLE_EQ(M->GetColSpacing(), 1);
      EXPECT_DOUBLE_EQ(M->GetRowSpacing(), 2);
      // The box spans every cell, from the first cell's corner to the last one's.
      const TFRect B = M->GetBox();
      EXPECT_NEAR(B.Right - B.Left, C.Cols - 0.5, 1e-9);
      EXPECT_NEAR(B.Top - B.Bottom, (C.Rows - 1) * 2 + 0.5, 1e-9);
    }
  }
}
