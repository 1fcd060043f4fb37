#include <gtest/gtest.h>

#include "foundation/ExtData.h"
#include "model/entities/Field.h"

// The field code from its parts when it is empty, else the parts from the code.
TEST(Field, CodeAndParts) {
  struct TCase {
    const char* Evaluator;
    const char* Expression;
    const char* Code;
    const char* ExpectedCode;
    const char* ExpectedExpression;
    bool TwoDigits;
  } Cases[] = {
      {"AcVar", "Date", "", "\\AcVar (Date)", "Date", false},
      {"AcExpr", "1+2", "", "\\AcExpr 1+2", "1+2", false},
      {"AcVar", "", "\\AcVar Date \\f", "\\AcVar Date \\f", "Date", true},
      {"AcVar", "", "  \\AcVar (Filename)  ", "  \\AcVar (Filename)  ", "Filename", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.ExpectedCode);
    auto F = MakeEntity<TkvDXFField>();
    F->SetEvaluatorID(C.Evaluator);
    F->SetExpression(C.Expression);
    F->SetFieldCode(C.Code);
    F->Loaded(nullptr);
    EXPECT_EQ(F->GetFieldCode(), C.ExpectedCode);
    EXPECT_EQ(F->GetExpression(), C.ExpectedExpression);
    EXPECT_EQ(F->GetFormat2Digits(), C.TwoDigits);
  }
}

// Copies carry the cache, data set and object handles; a field leaving the list leaves the
// children of the others.
TEST(Field, CopiesAndTheListsChildFields) {
  auto List = MakeEntity<TkvDXFFieldList>();
  auto* A = AddChild(List.get(), MakeEntity<TkvDXFField>());
  auto* B = AddChild(List.get(), MakeEntity<TkvDXFField>());
  ASSERT_TRUE(A && B);
  A->GetCache()->AddString(301, "cached", 1000);
  A->GetObjectIDs().Add(0x2A);
  A->SetOverflowFieldCode("more");
  A->GetChildFields().push_back(B);
  auto Copy = MakeEntity<TkvDXFField>();
  Copy->AssignEntity(A);
  EXPECT_EQ(Copy->GetCache()->GetDataString(0), "cached");
  EXPECT_EQ(Copy->GetObjectIDs()[0], 0x2A);
  EXPECT_EQ(Copy->GetOverflowFieldCode(), "more");
  // The child's copy joined the source's list.
  ASSERT_EQ(Copy->GetChildFields().size(), 1u);
  EXPECT_EQ(List->GetCount(), 3);
  EXPECT_NE(Copy->GetChildFields()[0], B);

  TkvDXFEntity* Removed = List->DeleteEntity(List->IndexOfEntity(B));
  EXPECT_TRUE(A->GetChildFields().empty());
  Removed->Free();
}
