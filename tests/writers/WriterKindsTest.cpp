// The writers' table of entity kinds against what our DWG reader reads: a record type written
// straight from the table, or a class declared, that the reader has no row for would be lost on
// reopening.
#include <gtest/gtest.h>

#include <string_view>

#include "formats/dwg/DWGClasses.h"
#include "formats/dwg/DWGTypes.h"
#include "readers/cad/dwg/DWGClassNames.h"
#include "readers/cad/dwg/DWGObjectTypes.h"
#include "writers/WriterKinds.h"

TEST(WriterKinds, FixedTypesAndDeclaredClassesHaveReaderRows) {
  for (int32_t K = 0; K <= ceLastKind; ++K) {
    SCOPED_TRACE(K);
    const TkvWriterKind& W = WriterKind(K);
    EXPECT_EQ(int32_t(W.Kind), K);
    // The writer's own codes (3001 on) go through the classes section.
    if (W.DWGType == dtUnused || W.DWGType >= dtFirstClass) continue;
    EXPECT_NE(DWGTypeRow(W.DWGType).Reader, nullptr);
  }
  for (const TDWGClassRow& C : cDWGClasses) {
    SCOPED_TRACE(C.DXFName);
    EXPECT_TRUE(C.Item == dtClassEntityItem || C.Item == dtClassObjectItem);
    const int32_t Type = DWGClassNameType(C.DXFName);
    // Classes the reader does not know are skipped on reading, as intended for table parts.
    if (Type < 0) continue;
    EXPECT_NE(DWGTypeRow(Type).Reader, nullptr);
  }
}

// GetEntType() & 0x7F reaches past the last kind: those have no record in either writer.
TEST(WriterKinds, KindsPastTheLastHaveAnEmptyRow) {
  for (int32_t K : {-1, int32_t(ceLastKind) + 1, 127}) {
    SCOPED_TRACE(K);
    const TkvWriterKind& W = WriterKind(K);
    EXPECT_EQ(std::string_view(W.Record), "");
    EXPECT_EQ(W.DWGType, dtUnused);
    EXPECT_FALSE(W.PenLine);
    EXPECT_EQ(W.FirstVersion, acR09);
  }
}
