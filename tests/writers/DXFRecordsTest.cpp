// The records of the DXF writer's tables, blocks, entities and objects, case by case: what one
// small drawing makes the writer put down, and what our reader takes back from it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "TestSupportFiles.h"
#include "WritersTestSupport.h"
#include "foundation/kvColors.h"
#include "model/DXFContainersBlock.h"
#include "model/DXFConv.h"
#include "model/DXFLayout.h"
#include "model/DXFTableItems.h"
#include "model/Viewport.h"
#include "model/entities/Attrib.h"
#include "model/entities/CurvePolygon.h"
#include "model/entities/DimStyle.h"
#include "model/entities/Ellipse.h"
#include "model/entities/Hatch.h"
#include "model/entities/HatchPatternData.h"
#include "model/entities/ImageEnt.h"
#include "model/entities/Insert.h"
#include "model/entities/Leader.h"
#include "model/entities/Line.h"
#include "model/entities/MText.h"
#include "model/entities/Ole2Frame.h"
#include "model/entities/Polyline.h"
#include "model/entities/Text.h"
#include "model/entities/TextStyle.h"
#include "model/entities/Vertex.h"
#include "model/kv2DCurve.h"
#include "platform/Bitmap.h"
#include "platform/CompoundFile.h"
#include "platform/DC.h"
#include "platform/OleObject.h"
#include "platform/Picture.h"
#include "platform/ReplacingFile.h"
#include "platform/Streams.h"
#include "render/DrawStop.h"
#include "writers/CADtoDXF.h"

namespace {

using kvtest::TGroups;

// Gives the entity a handle if it has none, hands it to AOwner, or to model space when AOwner is
// null, and then runs the converter's Loads on it. The handle comes first, so the returned pointer
// can be used at once for references, as the leader case does with its note. The owner holds the
// entity; the caller only borrows the pointer.
template <class T> T* Add(TkvCADImage& P, TkvEntityPtr<T> E, TkvDXFEntity* AOwner = nullptr) {
  TkvDXFConverter* Doc = P.GetConverter();
  if (E->GetHandle() == 0) Doc->AssignHandle(E.get());
  T* Raw = AddChild(AOwner ? AOwner : Doc->GetModelSpaceBlock(), std::move(E));
  Doc->Loads(Raw);
  return Raw;
}

// Makes the block by name in the blocks section. The block and its block record are two objects in
// the file, so each gets a handle of its own.
TkvDXFBlock* AddBlock(TkvCADImage& P, const std::string& AName) {
  TkvDXFConverter* Doc = P.GetConverter();
  auto* B = dynamic_cast<TkvDXFBlock*>(
      Doc->NewNamedEntity(Doc->GetSection(csBlocks), &TkvDXFBlock::StaticClass(), AName));
  Doc->AssignHandle(B);
  Doc->AssignHandle(B->GetBlockRecord());
  return B;
}

// The insert goes into model space, with its point and scale left as the entity's defaults.
TkvDXFInsert* AddInsert(TkvCADImage& P, TkvDXFBlock* B) {
  auto I = MakeEntity<TkvDXFInsert>();
  I->SetBlock(B);
  return Add(P, std::move(I));
}

// Only the second point is set; the first stays at its default. A null AOwner means model space,
// as in Add.
TkvDXFLine* AddLine(TkvCADImage& P, TkvDXFEntity* AOwner = nullptr) {
  auto L = MakeEntity<TkvDXFLine>();
  L->SetPoint1({3, 4, 0});
  return Add(P, std::move(L), AOwner);
}

// Paper layout AIndex (from 1), made as needed.
TkvDXFLayout* PaperLayout(TkvCADImage& P, int32_t AIndex) {
  // Layout 0 is the model, so the count must exceed AIndex. With one layout present, asking for 2
  // adds Layout1 and then Layout2; asking for 1 after that only looks it up.
  TkvDXFConverter* Doc = P.GetConverter();
  while (Doc->GetLayoutsCount() <= AIndex) {
    auto L = MakeEntity<TkvDXFLayout>();
    L->SetName("Layout" + std::to_string(Doc->GetLayoutsCount()));
    Doc->AssignHandle(L.get());
    Doc->AddLayout(std::move(L));
  }
  return Doc->GetLayout(AIndex);
}

// Collects the name (group 2) of the table records of type AType, in file order, so that callers
// can also check positions. A record of that type without group 2 makes at(0) throw, which fails
// the test.
std::vector<std::string> Names(const TGroups& G, const std::string& AType) {
  std::vector<std::string> R;
  for (const TGroups& E : kvtest::Records(G, "TABLES"))
    if (E[0].Value == AType) R.push_back(kvtest::Values(E, 2).at(0));
  return R;
}

// The comparison is exact, letter case included, so callers must give the name as it would stand
// in the file.
bool Contains(const std::vector<std::string>& A, const std::string& S) {
  return std::find(A.begin(), A.end(), S) != A.end();
}

// One row of the table below: Build fills a new drawing, which is saved as Version, and Check then
// sees the result from two sides, the raw groups and the drawing our reader makes of them. An
// error made alike by writer and reader would pass the second side, so the groups are checked too.
struct TCase {
  const char* What;
  TkvDWGVersion Version;
  std::function<void(TkvCADImage&)> Build;
  // The written groups and the drawing read back from them.
  std::function<void(const TGroups&, TkvCADImage&)> Check;
};

// One character, U+039B, in two bytes of UTF-8. The cases that cut text therefore show whether
// lengths are counted in characters or in bytes.
const std::string Lambda = "\xCE\x9B"; // outside code page 1252

const TCase Cases[] = {
    {"MTEXTs in dynamic and static columns keep them, with the defined height", acR2000,
     [](TkvCADImage& P) {
       // The loop adds first and changes C afterwards: the first pass writes the dynamic columns,
       // the second the static ones set at the end of the first. Clearing C in between keeps the
       // dynamic heights out of the static columns.
       TkvMTextColumns C = kvtest::TwoDynamicColumns();
       for (int K = 0; K < 2; ++K) {
         Add(P, kvtest::ColumnMText(C));
         C = {};
         C.Type = 1;
         C.Count = 3;
         C.Width = 4;
         C.Gutter = 0.5;
         C.FlowReversed = true;
         C.DefinedHeight = 7;
       }
     },
     [](const TGroups& G, TkvCADImage& Q) {
       // In R2000 the columns travel as extended data of the application ACAD, whose name is in
       // group 1001.
       EXPECT_TRUE(kvtest::Has(kvtest::FindRecord(G, "ENTITIES", "MTEXT"), 1001, "ACAD"));
       TkvDXFBlock* B = Q.GetConverter()->GetModelSpaceBlock();
       ASSERT_EQ(B->GetCount(), 2);
       auto* M = dynamic_cast<TkvDXFMText*>(B->GetEntity(0));
       const TkvMTextColumns* C = M ? M->GetColumns() : nullptr;
       ASSERT_NE(C, nullptr);
       EXPECT_EQ(C->Type, 2);
       EXPECT_EQ(C->Count, 2);
       EXPECT_EQ(C->Width, 10);
       EXPECT_EQ(C->Gutter, 1.5);
       EXPECT_EQ(C->Heights, (std::vector<double>{5, 3}));
       M = dynamic_cast<TkvDXFMText*>(B->GetEntity(1));
       C = M ? M->GetColumns() : nullptr;
       ASSERT_NE(C, nullptr);
       EXPECT_EQ(C->Type, 1);
       EXPECT_EQ(C->Count, 3);
       EXPECT_TRUE(C->FlowReversed);
       EXPECT_EQ(C->DefinedHeight, 7);
     }},
    {"polyface and polygon mesh vertices carry the bits that make them mesh vertices", acR2000,
     [](TkvCADImage& P) {
       // The same five vertices are built for both kinds. Only the polyface makes its last vertex
       // a face, by giving it the indices 1 to 4 of the vertices before it.
       for (const int32_t Kind :
            {TkvCADBasePolyline::cFlagPolyface, TkvCADBasePolyline::cFlagMesh}) {
         auto L = MakeEntity<TkvDXFPolyline>();
         L->SetFlags(Kind);
         for (int I = 0; I < 5; ++I) {
           auto V = MakeEntity<TkvDXFVertex>(); // flags 0, as proxy graphics make them
           V->SetPoint({double(I), double(I * I), 0});
           if (I == 4 && Kind == TkvCADBasePolyline::cFlagPolyface)
             for (int K = 1; K <= 4; ++K)
               V->SetPolyFaceVertexIndex(K, K);
           // Inserting at the current count appends, which keeps the face record after the corners
           // it refers to.
           L->InsertEntity(L->VertexCount(), std::move(V));
         }
         Add(P, std::move(L));
       }
     },
     [](const TGroups& G, TkvCADImage&) {
       std::vector<std::string> Flags;
       for (const TGroups& R : kvtest::Records(G, "ENTITIES"))
         if (R[0].Value == "VERTEX") Flags.push_back(kvtest::Values(R, 70).at(0));
       // The first five belong to the polyface: its corners carry 128 + 64 = 192 and its face
       // record 128 alone. The mesh vertices that follow carry 64 only.
       EXPECT_EQ(Flags, (std::vector<std::string>{"192", "192", "192", "192", "128", "64", "64",
                                                  "64", "64", "64"}));
     }},
    {"a leader keeps its annotation and ends without a segment of no length", acR2000,
     [](TkvCADImage& P) {
       auto M = MakeEntity<TkvDXFMText>();
       M->SetText("note");
       // The note is added before the leader is filled in, because the leader refers to it by a
       // handle that Add assigns.
       TkvDXFMText* Note = Add(P, std::move(M));
       auto L = MakeEntity<TkvDXFLeader>();
       // The last two points are equal, so the final segment has no length. The writer must drop
       // one of them: four points go in, and the check expects three.
       for (const TFPoint& Q :
            {TFPoint{0, 0, 0}, TFPoint{2, 2, 0}, TFPoint{4, 2, 0}, TFPoint{4, 2, 0}})
         L->Controls().Add(Q);
       L->SetIsSpline(true);
       L->SetAnnotationType(0);
       L->SetAnnotationHandle(Note->GetHandle());
       Add(P, std::move(L));
     },
     [](const TGroups& G, TkvCADImage& Q) {
       const TGroups L = kvtest::FindRecord(G, "ENTITIES", "LEADER");
       // The count in group 76 must agree with the number of points in group 10; a reader relies
       // on it to know where the list ends.
       EXPECT_EQ(kvtest::Values(L, 76), std::vector<std::string>{"3"});
       EXPECT_EQ(kvtest::Values(L, 10).size(), 3u);
       EXPECT_EQ(kvtest::Values(L, 73), std::vector<std::string>{"0"});
       // Group 340 of the leader must hold the very handle the MTEXT carries in its group 5.
       EXPECT_EQ(kvtest::Values(L, 340),
                 kvtest::Values(kvtest::FindRecord(G, "ENTITIES", "MTEXT"), 5));
     }},
    {"layouts of one name are written under names of their own", acR2000,
     [](TkvCADImage& P) {
       // Asking for layout 2 first makes both paper layouts. Its new name differs from the model's
       // only in letter case, which still counts as a clash, so the file gets "MODEL (2)".
       PaperLayout(P, 2)->SetName("MODEL");
       PaperLayout(P, 1)->SetName("Sheet");
       AddLine(P, PaperLayout(P, 2)->GetPaperSpaceBlock());
     },
     [](const TGroups& G, TkvCADImage& Q) {
       // A LAYOUT record also holds plot settings with texts of their own. The layout's name is
       // the value right after the subclass marker AcDbLayout, so it is taken by position and not
       // by group code.
       std::vector<std::string> Names;
       for (const TGroups& R : kvtest::Records(G, "OBJECTS"))
         if (R[0].Value == "LAYOUT")
           for (size_t I = 0; I + 1 < R.size(); ++I)
             if (R[I] == kvtest::TGroup{100, "AcDbLayout"}) Names.push_back(R[I + 1].Value);
       EXPECT_EQ(Names, (std::vector<std::string>{"Model", "Sheet", "MODEL (2)"}));
       ASSERT_EQ(Q.GetLayoutsCount(), 3);
       // The line was put on the paper layout named MODEL. An empty model space after reading
       // shows that the like name did not send it there.
       EXPECT_EQ(Q.GetLayout(0)->GetPaperSpaceBlock()->GetCount(), 0);
     }},
    {"every object names its owner, the named-object dictionary none", acR2000,
     [](TkvCADImage& P) { PaperLayout(P, 1); },
     [](const TGroups& G, TkvCADImage&) {
       // The named-object dictionary has to be the first object, and as the root of the ownership
       // tree it has owner 0.
       const std::vector<TGroups> Objects = kvtest::Records(G, "OBJECTS");
       ASSERT_FALSE(Objects.empty());
       EXPECT_EQ(kvtest::Values(Objects[0], 330), std::vector<std::string>{"0"});
       // The handles are gathered in a pass of their own, since an object may stand in the section
       // before its owner.
       std::set<std::string> Handles;
       for (const TGroups& R : Objects)
         Handles.insert(kvtest::Values(R, 5).at(0));
       // Starts at 1 because the root at 0 has no owner to look up. For the others group 330 must
       // name an object written in the same section.
       for (size_t I = 1; I < Objects.size(); ++I) {
         SCOPED_TRACE(Objects[I][0].Value);
         const std::vector<std::string> Owner = kvtest::Values(Objects[I], 330);
         ASSERT_FALSE(Owner.empty());
         EXPECT_TRUE(Handles.count(Owner[0])) << Owner[0];
       }
     }},
    {"an MTEXT of 600 characters goes in pieces of 250, a multibyte character kept whole", acR2007,
     [](TkvCADImage& P) {
       auto M = MakeEntity<TkvDXFMText>();
       // 249 + 1 + 350 = 600 characters but 601 bytes. The Greek letter is the 250th character and
       // its second byte the 251st, so a cut after 250 bytes would split it.
       M->SetText(std::string(249, 'a') + Lambda + std::string(350, 'b'));
       M->SetHeight(2);
       Add(P, std::move(M));
     },
     [](const TGroups& G, TkvCADImage& Q) {
       const TGroups M = kvtest::FindRecord(G, "ENTITIES", "MTEXT");
       // Full pieces go in group 3 and the rest in group 1: 250 characters ending in the Greek
       // letter, then 250 of the 350 letters b, and the last 100 in group 1.
       EXPECT_EQ(kvtest::Values(M, 3),
                 (std::vector<std::string>{std::string(249, 'a') + Lambda, std::string(250, 'b')}));
       EXPECT_EQ(kvtest::Values(M, 1), std::vector<std::string>{std::string(100, 'b')});
       auto* R = dynamic_cast<TkvDXFMText*>(Q.GetConverter()->GetModelSpaceBlock()->GetEntity(0));
       ASSERT_NE(R, nullptr);
       EXPECT_EQ(R->GetText(), std::string(249, 'a') + Lambda + std::string(350, 'b'));
     }},
    {"before R2007 a piece ends after a whole escape", acR2000,
     [](TkvCADImage& P) {
       // Code page 1252 has no such letter, so it is written as the escape \U+039B, seven
       // characters long.
       P.GetConverter()->SetCodePage(1252);
       auto M = MakeEntity<TkvDXFMText>();
       M->SetText(std::string(249, 'a') + Lambda + "z");
       Add(P, std::move(M));
     },
     [](const TGroups& G, TkvCADImage& Q) {
       const TGroups M = kvtest::FindRecord(G, "ENTITIES", "MTEXT");
       // The escape starts at the 250th character, so the piece runs to 249 + 7 = 256 rather than
       // being cut inside it. A split escape would read back as plain text.
       EXPECT_EQ(kvtest::Values(M, 3),
                 std::vector<std::string>{std::string(249, 'a') + "\\U+039B"});
       EXPECT_EQ(kvtest::Values(M, 1), std::vector<std::string>{"z"});
     }},
    {"a caret in TEXT and ATTRIB is followed by a blank, and reads back alone", acR2000,
     [](TkvCADImage& P) {
       // In DXF text a caret starts the code of a control character, and a caret followed by a
       // blank stands for the caret itself. Written bare, "^b" would be read as one control
       // character.
       auto T = MakeEntity<TkvDXFText>();
       T->SetText("a^b");
       Add(P, std::move(T));
       TkvDXFBlock* B = AddBlock(P, "Tag");
       AddLine(P, B);
       TkvDXFInsert* I = AddInsert(P, B);
       auto A = MakeEntity<TkvDXFAttrib>();
       A->SetTag("T");
       A->SetValue("a^b");
       // The attribute belongs to the insert, not to a block, so it does not go through Add.
       I->AddEntity(std::move(A));
     },
     [](const TGroups& G, TkvCADImage& Q) {
       EXPECT_EQ(kvtest::Values(kvtest::FindRecord(G, "ENTITIES", "TEXT"), 1),
                 std::vector<std::string>{"a^ b"});
       EXPECT_EQ(kvtest::Values(kvtest::FindRecord(G, "ENTITIES", "ATTRIB"), 1),
                 std::vector<std::string>{"a^ b"});
       // Attributes follow their INSERT as separate records, and a SEQEND must close the row.
       EXPECT_FALSE(kvtest::FindRecord(G, "ENTITIES", "SEQEND").empty());
       TkvDXFBlock* M = Q.GetConverter()->GetModelSpaceBlock();
       // Model space holds the text first and the insert second, as Build added them; the line
       // lies inside the block Tag.
       EXPECT_EQ(TkvCADDirectExport::GetEntityText(M->GetEntity(0)), "a^b");
       auto* I = dynamic_cast<TkvDXFInsert*>(M->GetEntity(1));
       ASSERT_TRUE(I && I->GetAttrib(0));
       EXPECT_EQ(I->GetAttrib(0)->GetValue(), "a^b");
     }},
    {"a block and a layer named REDLINE are left out, and so are the block's inserts", acR2000,
     [](TkvCADImage& P) {
       // The block's name is in mixed case to show that the match ignores case. The insert has to
       // go with it, or the file would refer to a block it does not hold.
       TkvDXFBlock* B = AddBlock(P, "Redline");
       AddLine(P, B);
       AddInsert(P, B);
       P.GetConverter()->LayerByName("REDLINE");
     },
     [](const TGroups& G, TkvCADImage&) {
       EXPECT_TRUE(kvtest::FindRecord(G, "ENTITIES", "INSERT").empty());
       EXPECT_FALSE(Contains(Names(G, "LAYER"), "REDLINE"));
       EXPECT_FALSE(Contains(Names(G, "BLOCK_RECORD"), "Redline"));
     }},
    {"an entity without a layer goes on layer 0; a layer DEFPOINTS does not plot", acR2000,
     [](TkvCADImage& P) {
       AddLine(P)->SetLayer(nullptr);
       // DefPoints is left with its plotting flag untouched, while Off has it cleared. Together
       // they show that either the name or the flag is enough to write a layer as not plotting.
       P.GetConverter()->LayerByName("DefPoints");
       P.GetConverter()->LayerByName("Off")->SetIsPlotting(false);
     },
     [](const TGroups& G, TkvCADImage&) {
       EXPECT_EQ(kvtest::Values(kvtest::FindRecord(G, "ENTITIES", "LINE"), 8),
                 std::vector<std::string>{"0"});
       for (const TGroups& E : kvtest::Records(G, "TABLES"))
         if (E[0].Value == "LAYER") {
           const std::string Name = kvtest::Values(E, 2).at(0);
           // Group 290 is 0 for the two layers named here and 1 for any other, layer 0 among them.
           EXPECT_EQ(kvtest::Values(E, 290),
                     std::vector<std::string>{Name == "DefPoints" || Name == "Off" ? "0" : "1"})
               << Name;
         }
     }},
    {"colours: by layer writes none, a true colour its nearest index and the colour", acR2000,
     [](TkvCADImage& P) {
       TkvColorCAD C;
       // Index 256 means by layer. That is the default in DXF, so group 62 is left out altogether.
       MakeColorCAD(acIndexColor, 256, C);
       AddLine(P)->SetColorCAD(C);
       RGBToColorCAD(0x563412, C); // red 0x12, green 0x34, blue 0x56
       AddLine(P)->SetColorCAD(C);
     },
     [](const TGroups& G, TkvCADImage& Q) {
       EXPECT_TRUE(kvtest::Values(kvtest::FindRecord(G, "ENTITIES", "LINE", 0), 62).empty());
       const TGroups True = kvtest::FindRecord(G, "ENTITIES", "LINE", 1);
       // TColor keeps red in its lowest byte and group 420 keeps it in the highest, so 0x563412
       // must come out as 0x123456. Writing the number unchanged would swap red and blue.
       EXPECT_EQ(kvtest::Values(True, 420), std::vector<std::string>{std::to_string(0x123456)});
       // Only the presence of an index is checked, not which one is nearest. When the drawing is
       // read, the true colour must win over it.
       ASSERT_EQ(kvtest::Values(True, 62).size(), 1u);
       TkvDXFEntity* R = Q.GetConverter()->GetModelSpaceBlock()->GetEntity(1);
       EXPECT_EQ(R->GetColorCAD().Active, acRGBColor);
       EXPECT_EQ(ColorCADToColor(R->GetColorCAD()), TColor(0x563412));
     }},
    {"a paper layout without its overall viewport gets one, after its entities", acR2000,
     [](TkvCADImage& P) {
       TkvDXFLayout* L = PaperLayout(P, 1);
       // A sheet 420 wide and 297 high; the viewport made by the writer must take its width from
       // it.
       L->SetBox({0, 297, 0, 420, 0, 0});
       AddLine(P, L->GetPaperSpaceBlock());
     },
     [](const TGroups& G, TkvCADImage& Q) {
       const std::vector<TGroups> E = kvtest::Records(G, "ENTITIES");
       ASSERT_GE(E.size(), 2u);
       // The overall viewport is the last record of the section, with number 1 in group 69 and the
       // paper space mark 67. The record before it is the line, also on paper.
       const TGroups& V = E.back();
       EXPECT_EQ(V[0].Value, "VIEWPORT");
       EXPECT_TRUE(kvtest::Has(V, 67, "1"));
       EXPECT_EQ(kvtest::Values(V, 69), std::vector<std::string>{"1"});
       EXPECT_EQ(kvtest::Values(V, 40), std::vector<std::string>{"420"});
       EXPECT_TRUE(kvtest::Has(E[E.size() - 2], 67, "1"));
       EXPECT_EQ(Q.GetLayout(1)->GetPaperSpaceBlock()->GetCount(), 2);
     }},
    {"R12 writes an ellipse as a 3D polyline of its points, on layer 0", acR12,
     [](TkvCADImage& P) {
       auto E = MakeEntity<TkvDXFEllipse>();
       // A full ellipse about (10, 10) with half axes 5 and 5 * 0.5 = 2.5. R12 has no ELLIPSE
       // record, so the curve has to be broken into points.
       E->SetPoint({10, 10, 0});
       E->SetEndPoint({5, 0, 0});
       E->SetRatio(0.5);
       E->SetStartAngle(0);
       E->SetEndAngle(360);
       Add(P, std::move(E))->SetLayer(P.GetConverter()->LayerByName("Curves"));
     },
     [](const TGroups& G, TkvCADImage& Q) {
       EXPECT_TRUE(kvtest::FindRecord(G, "ENTITIES", "ELLIPSE").empty());
       const TGroups Poly = kvtest::FindRecord(G, "ENTITIES", "POLYLINE");
       EXPECT_TRUE(kvtest::Has(Poly, 8, "Curves"));
       // Bit 8 marks a 3D polyline. The mask lets other bits, such as the one for a closed line,
       // be set as well.
       EXPECT_EQ(std::stoi(kvtest::Values(Poly, 70).at(0)) & 8, 8);
       const TGroups V = kvtest::FindRecord(G, "ENTITIES", "VERTEX");
       // Only the POLYLINE keeps the entity's layer; its vertices go on layer 0, with 32 as the
       // flag of a 3D polyline vertex.
       EXPECT_TRUE(kvtest::Has(V, 8, "0"));
       EXPECT_TRUE(kvtest::Has(V, 70, "32"));
       TkvDXFEntity* R = Q.GetConverter()->GetModelSpaceBlock()->GetEntity(0);
       EXPECT_EQ(R->GetEntType(), cePolyline);
       // No exact number of points is asked for, only enough to show that the curve was divided
       // finely.
       EXPECT_GT(R->GetCount(), 16);
     }},
    {"a hatch of the user's pattern has 76 0, a solid one 76 1 and no pattern lines", acR2000,
     [](TkvCADImage& P) {
       for (bool Solid : {false, true}) {
         TkvEntityPtr<TkvCADCurvePolygon> H;
         if (Solid) {
           H = MakeEntity<TkvCADCurvePolygon>();
         } else {
           auto Hatch = MakeEntity<TkvCADHatch>();
           Hatch->SetHatchName("USER");
           auto L = std::make_unique<TkvHatchPatternData>();
           L->LineAngle = 45;
           L->Offset = {0, 1, 0};
           Hatch->GetPatternData()->Patterns().push_back(std::move(L));
           // The pattern is filled in through the derived type before ownership passes to the base
           // pointer H, which both kinds share from here on.
           H.reset(Hatch.release());
         }
         Tkv2DBoundaryList* B = H->AddBoundaryList(1);
         const TF2DPoint C[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
         // Four edges make the closed square: the index wraps, so the last one runs from (0, 10)
         // back to (0, 0).
         for (int K = 0; K < 4; ++K) {
           auto* E = B->AddNew<Tkv2DLine>();
           E->SetStartPoint(C[K]);
           E->SetEndPoint(C[(K + 1) % 4]);
         }
         Add(P, std::move(H));
       }
     },
     [](const TGroups& G, TkvCADImage& Q) {
       const TGroups User = kvtest::FindRecord(G, "ENTITIES", "HATCH", 0);
       EXPECT_TRUE(kvtest::Has(User, 2, "USER"));
       // 76 tells a user's pattern (0) from a predefined one (1), 78 counts the pattern lines and
       // 53 is the angle of a line. SOLID is predefined and has no lines, so 78 must be absent.
       EXPECT_EQ(kvtest::Values(User, 76), std::vector<std::string>{"0"});
       EXPECT_EQ(kvtest::Values(User, 78), std::vector<std::string>{"1"});
       EXPECT_EQ(kvtest::Values(User, 53), std::vector<std::string>{"45"});
       const TGroups Solid = kvtest::FindRecord(G, "ENTITIES", "HATCH", 1);
       EXPECT_TRUE(kvtest::Has(Solid, 2, "SOLID"));
       EXPECT_EQ(kvtest::Values(Solid, 76), std::vector<std::string>{"1"});
       EXPECT_TRUE(kvtest::Values(Solid, 78).empty());
       TkvDXFBlock* M = Q.GetConverter()->GetModelSpaceBlock();
       ASSERT_EQ(M->GetCount(), 2);
       EXPECT_EQ(M->GetEntity(0)->GetEntType(), ceHatch);
       EXPECT_EQ(M->GetEntity(1)->GetEntType(), ceCurvePolygon);
     }},
    {"without layer 0, ByBlock, ByLayer and STANDARD styles the tables still get them, and "
     "without multiline styles the objects get STANDARD",
     acR2000,
     [](TkvCADImage& P) {
       TkvDXFConverter* Doc = P.GetConverter();
       struct TRename {
         TConvSection Section;
         const char* From;
         const char* To;
       };
       // Renaming hides the standard entries from a search by name but leaves them in the drawing.
       // The writer must then add its own and still write the renamed ones, which the check for L0
       // confirms.
       for (const TRename& R :
            {TRename{csLayers, "0", "L0"}, TRename{csLTypes, "BYBLOCK", "B1"},
             TRename{csLTypes, "BYLAYER", "B2"}, TRename{csStyles, "STANDARD", "S1"},
             TRename{csDimStyles, "STANDARD", "D1"}})
         if (TkvDXFEntity* E = Doc->GetSection(R.Section)->FindEntByName(R.From)) {
           if (auto* L = dynamic_cast<TkvDXFLayer*>(E))
             TkvDXFConverter::SetLayerNameUnchecked(L, R.To);
           else
             E->SetName(R.To);
         }
       // A new drawing has no multiline styles, so the STANDARD found by the check can only come
       // from the writer.
       EXPECT_EQ(Doc->GetCount(csMLineStyles), 0);
     },
     [](const TGroups& G, TkvCADImage& Q) {
       EXPECT_EQ(Names(G, "LAYER").at(0), "0");
       EXPECT_TRUE(Contains(Names(G, "LAYER"), "L0"));
       const std::vector<std::string> Types = Names(G, "LTYPE");
       ASSERT_GE(Types.size(), 2u);
       // Missing line types are added after the drawing's own, whereas the missing layer, text
       // style and dimension style come first in their tables.
       EXPECT_EQ(std::vector<std::string>(Types.end() - 2, Types.end()),
                 (std::vector<std::string>{"ByBlock", "ByLayer"}));
       EXPECT_EQ(Names(G, "STYLE").at(0), "STANDARD");
       EXPECT_EQ(Names(G, "DIMSTYLE").at(0), "STANDARD");
       const TGroups M = kvtest::FindRecord(G, "OBJECTS", "MLINESTYLE");
       EXPECT_TRUE(kvtest::Has(M, 2, "STANDARD"));
       // The style made by the writer has two lines, half a unit to either side of the axis.
       EXPECT_EQ(kvtest::Values(M, 49), (std::vector<std::string>{"0.5", "-0.5"}));
       EXPECT_NE(Q.GetConverter()->GetSection(csLayers)->FindEntByName("0"), nullptr);
     }},
    {"R12 has no block records nor dimension styles, and a layer without line type is "
     "continuous; a style of a shape file has no name",
     acR12,
     [](TkvCADImage& P) {
       TkvDXFLayer* L = P.GetConverter()->LayerByName("Bare");
       // The line type is removed on purpose: the layer's record must name one in group 6 all the
       // same, and the writer falls back on CONTINUOUS.
       L->SetLineType(nullptr);
       auto* S = dynamic_cast<TkvDXFStyle*>(P.GetConverter()->StyleByName("Shapes"));
       ASSERT_NE(S, nullptr);
       // Flag 1 marks a style that stands for a shape file. Such a record has an empty name in the
       // table, so the name Shapes must not appear.
       S->SetFlags(1);
     },
     [](const TGroups& G, TkvCADImage&) {
       EXPECT_TRUE(Names(G, "BLOCK_RECORD").empty());
       EXPECT_TRUE(Names(G, "DIMSTYLE").empty());
       for (const TGroups& E : kvtest::Records(G, "TABLES"))
         if (E[0].Value == "LAYER" && kvtest::Has(E, 2, "Bare")) {
           EXPECT_EQ(kvtest::Values(E, 6), std::vector<std::string>{"CONTINUOUS"});
         }
       EXPECT_TRUE(Contains(Names(G, "STYLE"), ""));
       EXPECT_FALSE(Contains(Names(G, "STYLE"), "Shapes"));
     }},
    {"model space and the main paper space are empty BLOCK frames; a further paper layout is "
     "*PAPER_SPACE and its index, with its entities",
     acR2000,
     [](TkvCADImage& P) {
       AddLine(P);
       AddLine(P, PaperLayout(P, 1)->GetPaperSpaceBlock());
       AddLine(P, PaperLayout(P, 2)->GetPaperSpaceBlock());
     },
     [](const TGroups& G, TkvCADImage& Q) {
       // Pairs a block's name with the number of LINE records that follow it before the next
       // BLOCK. A line always comes after its own block's record, so the last pair is the one to
       // count in.
       std::vector<std::pair<std::string, size_t>> Blocks;
       for (const TGroups& R : kvtest::Records(G, "BLOCKS"))
         if (R[0].Value == "BLOCK")
           Blocks.emplace_back(kvtest::Values(R, 2).at(0), 0);
         else if (R[0].Value == "LINE")
           ++Blocks.back().second;
       ASSERT_GE(Blocks.size(), 3u);
       // The lines of model space and of the main paper space are in the ENTITIES section, so
       // their frames count none. Only the further paper layout carries its line within the block.
       EXPECT_EQ(Blocks[0], std::make_pair(std::string("*MODEL_SPACE"), size_t(0)));
       EXPECT_EQ(Blocks[1], std::make_pair(std::string("*PAPER_SPACE"), size_t(0)));
       EXPECT_EQ(Blocks.back(), std::make_pair(std::string("*PAPER_SPACE2"), size_t(1)));
       ASSERT_EQ(Q.GetLayoutsCount(), 3);
       // After reading, each layout has its own line again. Layout 1 has a second entity, the
       // overall viewport the writer adds.
       for (int32_t I = 0; I < 3; ++I)
         EXPECT_EQ(Q.GetLayout(I)->GetPaperSpaceBlock()->GetCount(), I == 1 ? 2 : 1) << I;
     }},
    {"binary data that do not fill their last line of 32 bytes are written whole", acR2000,
     [](TkvCADImage& P) {
       auto F = MakeEntity<TkvDXFOle2Frame>();
       F->SetPoint({0, 0, 0});
       F->SetPoint1({4, 3, 0});
       // 128 + 40 = 168 bytes make five full lines of 32 and a sixth of 8. A writer that put down
       // only full lines would lose the end.
       F->SetBinaryData(std::string(40, '\x5A'));
       Add(P, std::move(F));
     },
     [](const TGroups& G, TkvCADImage&) {
       const std::vector<std::string> Lines =
           kvtest::Values(kvtest::FindRecord(G, "ENTITIES", "OLE2FRAME"), 310);
       // The 128-byte header in four lines, then the 40 bytes.
       ASSERT_EQ(Lines.size(), 6u);
       EXPECT_EQ(Lines[4], [] {
         std::string S;
         for (int K = 0; K < 32; ++K)
           S += "5A";
         return S;
       }());
       EXPECT_EQ(Lines[5], "5A5A5A5A5A5A5A5A"); // the 8 bytes past 32
       // The length in group 90 counts the header along with the data.
       EXPECT_EQ(kvtest::Values(kvtest::FindRecord(G, "ENTITIES", "OLE2FRAME"), 90),
                 std::vector<std::string>{"168"});
     }},
};

} // namespace

// Runs the table, with a new drawing for each case so that none sees another's entities. An ASSERT
// inside Build or Check leaves only that function, and the next case still runs; a drawing that
// cannot be read back ends the whole test.
TEST(DXFRecords, CaseByCase) {
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    auto P = kvtest::NewDrawing();
    C.Build(*P);
    const std::string Text = kvtest::SaveDXF(P.get(), C.Version);
    const TGroups G = kvtest::ParseGroups(Text);
    std::unique_ptr<TkvCADImage> Q;
    ASSERT_NO_THROW(Q = kvtest::ReadDrawing(Text));
    C.Check(G, *Q);
  }
}

// Saves one drawing twice. The first save must list the application name given to the exporter
// among the APPID records; the second, after a handle has been cleared, must fail instead of
// writing a reference to nothing.
TEST(DXFRecords, TheExportersApplicationAndObjectsWithoutHandle) {
  auto P = kvtest::NewDrawing();
  auto W = NewExport<TkvCADtoDXF>(P.get());
  W->SetXDataAppName("MYAPP");
  TMemoryStream S;
  W->SaveToStream(S);
  const TGroups G = kvtest::ParseGroups(
      std::string(reinterpret_cast<const char*>(S.GetMemory()), size_t(S.GetSize())));
  EXPECT_TRUE(Contains(Names(G, "APPID"), "MYAPP"));
  // A dimension style whose text style has no handle cannot refer to it.
  TkvDXFConverter* Doc = P->GetConverter();
  auto* Style = dynamic_cast<TkvDXFStyle*>(Doc->StyleByName("Loose"));
  auto* Dim = dynamic_cast<TkvDXFDimensionStyle*>(Doc->DimensionStyleByName("STANDARD"));
  ASSERT_TRUE(Style && Dim);
  // The handle is cleared before the dimension style takes the text style, so the writer meets a
  // reference it cannot express.
  Style->SetHandle(0);
  Dim->SetTextStyle(Style);
  // Only the start of the message is fixed; what follows it is left free. An error of another type
  // is not caught here and fails the test by itself.
  try {
    kvtest::SaveDXF(P.get());
    ADD_FAILURE() << "no error";
  } catch (const EWriteError& E) {
    EXPECT_EQ(std::string(E.what()).rfind("No handle: ", 0), 0u) << E.what();
  }
}

namespace {

// A drawing of two copies of AB, turned by 30 degrees: a file target gets them as side files.
std::unique_ptr<TkvCADImage> TurnedImages(TBitmap& AB) {
  auto P = kvtest::NewDrawing();
  // The equal angles are intended: two images alike in everything must still give two side files,
  // numbered 2 and 3.
  for (double Degrees : {30.0, 30.0}) {
    auto I = MakeEntity<TkvDXFImageEnt>();
    I->SetImage(&AB);
    // U and V are the steps of one pixel along a row and a column. At 30 degrees they are (0.866,
    // 0.5) and (-0.5, 0.866), of length 1 and at right angles, so the picture is turned but
    // neither scaled nor skewed.
    const double A = Degrees * 3.14159265358979323846 / 180;
    I->SetUVector({std::cos(A), std::sin(A), 0});
    I->SetVVector({-std::sin(A), std::cos(A), 0});
    I->SetSize({6, 4, 0});
    Add(*P, std::move(I));
  }
  return P;
}

// Removes the folder with everything in it before making it anew, so files from an earlier run
// cannot satisfy a check. AName must therefore belong to these tests alone.
std::filesystem::path EmptyOutputFolder(const char* AName) {
  const std::filesystem::path Out = std::filesystem::path(KV_TEST_OUTPUT_DIR) / AName;
  std::filesystem::remove_all(Out);
  std::filesystem::create_directories(Out);
  return Out;
}

} // namespace

TEST(DXFRecords, ImagesAsSideFilesAndAsOleFrames) {
  const std::filesystem::path Out = EmptyOutputFolder("dxf_images");
  TBitmap B(6, 4, pf24bit);
  // Gives the 24 pixels different colours, so a flipped or shifted picture would show. The
  // largest, 0x102030 * 6 + 3 = 0x60C123, still fits in 24 bits.
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 6; ++X)
      B.SetPixelColor(X, Y, TColor(0x102030 * (X + 1) + Y));
  auto P = TurnedImages(B);
  // A file target: side files folder/name/name_n.BMP, numbered from 2, and their definitions.
  auto W = NewExport<TkvCADtoDXF>(P.get());
  W->SaveToFile((Out / "plan.dxf").string());
  EXPECT_TRUE(std::filesystem::is_regular_file(Out / "plan" / "plan_2.BMP"));
  EXPECT_TRUE(std::filesystem::is_regular_file(Out / "plan" / "plan_3.BMP"));
  TFileStream F((Out / "plan.dxf").string(), TFileMode::fmOpenRead);
  std::vector<uint8_t> Bytes = ReadRemainingBytes(F);
  const TGroups G = kvtest::ParseGroups(std::string(Bytes.begin(), Bytes.end()));
  // The reference is relative to the drawing and uses backslashes, whatever separator the system
  // has. The reader has to resolve it, which opening the file further down confirms.
  EXPECT_EQ(kvtest::Values(kvtest::FindRecord(G, "OBJECTS", "IMAGEDEF", 0), 1),
            std::vector<std::string>{".\\plan\\plan_2.BMP"});
  EXPECT_EQ(kvtest::Values(kvtest::FindRecord(G, "OBJECTS", "IMAGEDEF", 1), 1),
            std::vector<std::string>{".\\plan\\plan_3.BMP"});
  // The image refers to its definition by handle: its group 340 equals group 5 of the IMAGEDEF.
  EXPECT_EQ(kvtest::Values(kvtest::FindRecord(G, "ENTITIES", "IMAGE"), 340),
            kvtest::Values(kvtest::FindRecord(G, "OBJECTS", "IMAGEDEF", 0), 5));
  // The exported definitions are the writer's: the document keeps none.
  EXPECT_EQ(P->GetConverter()->GetCount(csImageDefs), 0);
  auto Back = kvtest::OpenDrawing(Out / "plan.dxf");
  auto* Read =
      dynamic_cast<TkvDXFImageEnt*>(Back->GetConverter()->GetModelSpaceBlock()->GetEntity(0));
  ASSERT_NE(Read, nullptr);
  ASSERT_NE(Read->GetPicture(), nullptr);
  EXPECT_EQ(Read->GetPicture()->GetGraphic()->GetWidth(), 6);

  // A memory target: the images become OLE frames, whose objects show the picture.
  const std::string Text = kvtest::SaveDXF(P.get());
  EXPECT_TRUE(kvtest::FindRecord(kvtest::ParseGroups(Text), "ENTITIES", "IMAGE").empty());
  auto Q = kvtest::ReadDrawing(Text);
  auto* Frame =
      dynamic_cast<TkvDXFOle2Frame*>(Q->GetConverter()->GetModelSpaceBlock()->GetEntity(0));
  ASSERT_NE(Frame, nullptr);
  ASSERT_NE(Frame->GetOleObject(), nullptr);
  const TGraphic* Shown = Frame->GetOleObject()->GetGraphic(DVASPECT_CONTENT);
  ASSERT_NE(Shown, nullptr);
  // The canvas has the size of the bitmap and antialiasing is off, so one pixel of the picture
  // falls on one of the canvas and the colours can be compared exactly. The mask drops the byte
  // above the colour.
  TDC C(6, 4);
  C.SetAntialias(false);
  const_cast<TGraphic*>(Shown)->Draw(C, {0, 0, 6, 4});
  for (int32_t Y = 0; Y < 4; ++Y)
    for (int32_t X = 0; X < 6; ++X)
      EXPECT_EQ(C.GetPixel(X, Y) & 0xFFFFFF, B.GetPixelColor(X, Y)) << X << "," << Y;
  // The variable of OLE frames is declared in the same file.
  const TGroups H = kvtest::ParseGroups(Text);
  // An object type outside the basic set must be declared in the CLASSES section, with its record
  // name in group 1, before OBJECTS uses it.
  bool Declared = false;
  for (const TGroups& R : kvtest::Records(H, "CLASSES"))
    Declared = Declared || kvtest::Has(R, 1, "DICTIONARYVAR");
  EXPECT_TRUE(Declared);
  EXPECT_FALSE(kvtest::FindRecord(H, "OBJECTS", "DICTIONARYVAR").empty());
}

// Saved through a link into another folder, the drawing's side files go beside the file really
// written, where its references lead; the link's folder gets nothing.
TEST(DXFRecords, SideFilesGoBesideTheFileReallyWritten) {
  namespace fs = std::filesystem;
  const fs::path Out = EmptyOutputFolder("dxf_images_link");
  fs::create_directories(Out / "links");
  fs::create_directories(Out / "drawings");
  // The link's target is relative to the folder links and does not exist yet; the save has to
  // create it through the link.
  fs::create_symlink("../drawings/real.dxf", Out / "links" / "plan.dxf");
  TBitmap B(6, 4, pf24bit);
  auto P = TurnedImages(B);
  NewExport<TkvCADtoDXF>(P.get())->SaveToFile((Out / "links" / "plan.dxf").string());
  // The link must still be a link: a save that put a new file in its place would leave real.dxf
  // unwritten. It is also the only entry its folder may have.
  EXPECT_TRUE(fs::is_symlink(Out / "links" / "plan.dxf"));
  EXPECT_EQ(kvtest::FolderContents(Out / "links").size(), 1u);
  const auto Written = kvtest::FolderContents(Out / "drawings");
  EXPECT_EQ(Written.size(), 4u); // real.dxf, real/, real/real_2.BMP, real/real_3.BMP
  ASSERT_TRUE(Written.count("real/real_2.BMP"));
  EXPECT_EQ(Written.at("real/real_2.BMP").substr(0, 2), "BM");
  const TGroups G = kvtest::ParseGroups(Written.at("real.dxf"));
  // The side folder and the reference take the name of the real file, not that of the link, so the
  // drawing opens by its real path.
  EXPECT_EQ(kvtest::Values(kvtest::FindRecord(G, "OBJECTS", "IMAGEDEF", 0), 1),
            std::vector<std::string>{".\\real\\real_2.BMP"});
  auto Back = kvtest::OpenDrawing(Out / "drawings" / "real.dxf");
  auto* Read =
      dynamic_cast<TkvDXFImageEnt*>(Back->GetConverter()->GetModelSpaceBlock()->GetEntity(0));
  ASSERT_NE(Read, nullptr);
  ASSERT_NE(Read->GetPicture(), nullptr);
  EXPECT_EQ(Read->GetPicture()->GetGraphic()->GetWidth(), 6);
}

// A save stopped or failed after its side files were written leaves them, their folder and the
// drawing as they were; the save that completes replaces them all.
TEST(DXFRecords, ASaveThatEndsEarlyLeavesTheSideFilesAsTheyWere) {
  namespace fs = std::filesystem;
  TBitmap B(6, 4, pf24bit);
  auto P = TurnedImages(B);
  // Runs four times: a stop or a full disk, each over old files and in an empty folder.
  for (const bool OldFiles : {true, false})
    for (const bool Stopped : {true, false}) {
      SCOPED_TRACE(std::string(Stopped ? "stopped" : "the disk full") +
                   (OldFiles ? ", over old files" : ""));
      const fs::path Out = EmptyOutputFolder("dxf_images_ended");
      // Only the first of the two pictures has an old file. One failed save must thus both restore
      // plan_2.BMP and remove the new plan_3.BMP.
      if (OldFiles) {
        fs::create_directories(Out / "plan");
        kvtest::WriteFileBytes(Out / "plan.dxf", "old drawing");
        kvtest::WriteFileBytes(Out / "plan" / "plan_2.BMP", "old picture");
      }
      const auto Before = kvtest::FolderContents(Out);
      auto W = NewExport<TkvCADtoDXF>(P.get());
      if (Stopped)
        W->SetOnProgress([](TPersistent*, TProgressStage, uint8_t APercent, bool, const TRect&,
                            const std::string&) {
          // The entities, images among them, are written.
          if (APercent == 99) throw EkvDrawStopped("save", "");
        });
      // Room for the pictures, not for the drawing.
      TReplacingFileWriteLimitScope Full(Stopped ? -1 : 2000);
      // With the limit of 2000 bytes the pictures fit easily: 6 pixels of 3 bytes are padded to 20
      // bytes a row, so four rows and a 54-byte header make 134. The drawing is what fails.
      // Exception is wide enough to cover both the stop and the write error.
      EXPECT_THROW(W->SaveToFile((Out / "plan.dxf").string()), Exception);
      // Names and contents are compared together, so a leftover temporary file or an empty side
      // folder fails as surely as a changed picture.
      EXPECT_EQ(kvtest::FolderContents(Out), Before);
    }
  // Starts afresh for the save that completes, this time with an old drawing but no side folder.
  const fs::path Out = EmptyOutputFolder("dxf_images_ended");
  kvtest::WriteFileBytes(Out / "plan.dxf", "old drawing");
  NewExport<TkvCADtoDXF>(P.get())->SaveToFile((Out / "plan.dxf").string());
  const auto Saved = kvtest::FolderContents(Out);
  // The four entries are the drawing, its side folder and two pictures; nothing temporary may
  // remain.
  EXPECT_EQ(Saved.size(), 4u);
  // Looking before calling at() makes a missing picture a failed comparison with its name shown,
  // not an exception.
  for (const char* Picture : {"plan/plan_2.BMP", "plan/plan_3.BMP"})
    EXPECT_EQ(Saved.count(Picture) ? Saved.at(Picture).substr(0, 2) : "", "BM") << Picture;
}
