// Style values of SVG elements: what each record kind stores, and how elements inherit.
#include <gtest/gtest.h>

#include "foundation/ExtData.h"
#include "model/DXFEntity.h"
#include "readers/svg_dwf_stl/SVGContainer.h"

namespace {

// An element whose record is of kind AKind (1 pen and brush, 2 font, 3 everything).
class TTestElement : public TkvSVGContainer {
  KV_ENTITY_CLASS(TTestElement)
public:
  int32_t GetPropertiesKind() const override { return Kind; }
  static inline int32_t Kind = 3;
};
KV_ENTITY_CLASS_IMPL(TTestElement, TkvSVGContainer)

TkvEntityPtr<TTestElement> Element(int32_t AKind, TkvSVGContainer* AOwner = nullptr) {
  TTestElement::Kind = AKind;
  auto E = MakeEntity<TTestElement>();
  TTestElement::Kind = 3;
  E->SetOwnerContainer(AOwner);
  return E;
}

} // namespace

TEST(SVGProperties, RecordsStoreTheirKindsOfValues) {
  const struct {
    int32_t Kind;
    uint64_t Mask;
  } Rows[] = {
      // Shapes also keep fill rule, miter limit and stroke opacity, so those inherit and travel.
      {1, 0x36FC0B | (1 << pmFillRule) | (1 << pmStrokeMiterlimit) | (1 << pmStrokeOpacity)},
      {2, 0x709FF3},
      {3, 0x7FFFFF},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Kind);
    auto R = NewSVGProperties(Row.Kind);
    EXPECT_EQ(R->GetAvailableMask().Mask(), Row.Mask);
    R->SetMask(TkvPropertiesMasks::FromMask(0xFFFFFFFF));
    EXPECT_EQ(R->GetMask().Mask(), Row.Mask);
  }
  TsvgPropertiesBase Base;
  EXPECT_EQ(Base.GetAvailableMask().Mask(), 0x308401u);
  // Display keeps five bits, the vector effect one.
  Base.SetDisplay(48);
  EXPECT_EQ(Base.GetDisplay(), 16);
  Base.SetVectorEffect(2);
  EXPECT_EQ(Base.GetVectorEffect(), 0);
  // A record answers the defaults for what it does not store, and its setters change nothing.
  TsvgPropertiesFont Font;
  Font.SetStrokeDashOffset(3);
  Font.SetStrokeMiterlimit(9);
  EXPECT_EQ(Font.GetStrokeDashOffset(), 0);
  EXPECT_EQ(Font.GetStrokeMiterlimit(), 4.0f);
  EXPECT_EQ(Font.GetFontFamily(), "Arial");
  EXPECT_EQ(Font.GetFontSize(), 12.0f);
  EXPECT_EQ(Font.GetStrokeColor(), svgDefaults::cNone);
}

TEST(SVGProperties, AssignCopiesWhatBothKindsHold) {
  TsvgProperties Full;
  Full.SetMask({pmFontFamily, pmStrokeColor, pmOpacity});
  Full.SetFontFamily("Courier");
  Full.SetStrokeColor(0x123456);
  Full.SetOpacity(0.5f);
  // Into a pen-brush record: the mask as it was, the stroke and base values, no font.
  TsvgPropertiesPenBrush Pen;
  Pen.Assign(Full);
  EXPECT_EQ(Pen.GetMask().Mask(), Full.GetMask().Mask());
  EXPECT_EQ(Pen.GetStrokeColor(), 0x123456u);
  EXPECT_EQ(Pen.GetOpacity(), 0.5f);
  EXPECT_EQ(Pen.GetFontFamily(), "Arial");
  // Into a font record: only the base values, since the source is no font record.
  TsvgPropertiesFont Font;
  Font.Assign(Full);
  EXPECT_EQ(Font.GetStrokeColor(), svgDefaults::cNone);
  EXPECT_EQ(Font.GetOpacity(), 0.5f);
  TsvgPropertiesFont Font2;
  Font.SetFontFamily("Times");
  Font2.Assign(Font);
  EXPECT_EQ(Font2.GetFontFamily(), "Times");
}

TEST(SVGProperties, ElementsInheritWhatTheyDidNotSet) {
  // The root's seeds show where nothing was set.
  auto Root = Element(3);
  EXPECT_EQ(Root->GetStrokeColor(), svgDefaults::cByBlock);
  EXPECT_EQ(Root->GetStrokeWidth(), -2.0f);
  EXPECT_EQ(Root->GetFillColor(), TkvFillColor::OfColor(svgDefaults::cByBlock));
  EXPECT_EQ(Root->GetProperties()->GetMask().Mask(), 0u);
  EXPECT_EQ(Root->GetLineWeight(), -2.0);
  EXPECT_EQ(Root->GetEntClass().EG, gtSVG);
  EXPECT_EQ(Root->GetEntClass().ET.Val, svgContainer);
  // An unset element under a styled root answers the root's values.
  Root->SetStrokeColor(0xFF);
  Root->SetFontName("  Courier New ");
  Root->SetFontSize(20);
  Root->SetStrokeMiterlimit(7);
  auto Path = Element(1, Root.get());
  EXPECT_EQ(Path->GetStrokeColor(), 0xFFu);
  EXPECT_EQ(Path->GetFontName(), "Courier New");
  EXPECT_EQ(Path->GetStrokeMiterlimit(), 7.0f);
  // A path holds a font size of its own but never a font family.
  Path->SetFontSize(8);
  Path->SetFontName("Times");
  EXPECT_EQ(Path->GetFontSize(), 8.0f);
  EXPECT_EQ(Path->GetFontName(), "Courier New");
  EXPECT_EQ(Root->GetFontSize(), 20.0f);
  // A value equal to the inherited one still marks it: the path keeps it when the root changes.
  Path->SetStrokeColor(0xFF);
  Root->SetStrokeColor(0xFF00);
  EXPECT_EQ(Path->GetStrokeColor(), 0xFFu);
  // A text under the path: dash values come from the nearest element that stores them.
  auto Text = Element(2, Path.get());
  Path->SetStrokeDashOffset(2.5f);
  Text->SetStrokeDashOffset(9);
  EXPECT_EQ(Text->GetStrokeDashOffset(), 2.5f);
  EXPECT_EQ(Text->GetFontName(), "Courier New");
  // Stroke widths are doubles in the records and singles outside.
  Text->SetStrokeWidth(0.1);
  EXPECT_EQ(Text->GetStrokeWidth(), 0.1f);
}

TEST(SVGProperties, CopyPropsAndVisibility) {
  auto Root = Element(3);
  Root->SetFillOpacity(0.25f);
  Root->SetOpacity(0.5f);
  Root->SetTextAnchor(2);
  auto Source = Element(1, Root.get());
  Source->SetStrokeWidth(3);
  auto Target = Element(3);
  Target->CopyProps(*Source);
  EXPECT_EQ(Target->GetFillOpacity(), 0.25f);
  EXPECT_EQ(Target->GetStrokeWidth(), 3.0f);
  EXPECT_EQ(Target->GetTextAnchor(), 2);
  EXPECT_EQ(Target->GetOpacity(), 1.0f); // not copied
  EXPECT_TRUE(Target->GetProperties()->GetMask().Contains(pmStrokeWidth));
  EXPECT_FALSE(Target->GetProperties()->GetMask().Contains(pmOpacity));
  // Hidden by visibility or by display 16 (set through its five bits), inherited too.
  EXPECT_TRUE(Source->IsVisible());
  Root->SetDisplay(48);
  EXPECT_FALSE(Source->IsVisible());
  Root->SetDisplay(0);
  Root->SetEntVis(1);
  EXPECT_FALSE(Source->IsVisible());
}

TEST(SVGProperties, TransformsAndOpacityBytes) {
  auto E = Element(3);
  EXPECT_FALSE(E->HasTransformMatrix());
  TFMatrix M;
  M.E0 = {5, 6, 0};
  E->SetTransformMatrix(M);
  EXPECT_TRUE(E->HasTransformMatrix());
  EXPECT_EQ(E->GetTransformMatrix().E0, (TFPoint{5, 6, 0}));
  E->SetTransformMatrix(TFMatrix{});
  EXPECT_FALSE(E->HasTransformMatrix());
  // A copy takes id, parent, record and transform.
  auto Root = Element(3);
  E->SetOwnerContainer(Root.get());
  E->SetID("a");
  E->SetTransformMatrix(M);
  E->SetFillOpacity(0.5f);
  auto C = Element(3);
  C->AssignEntity(E.get());
  EXPECT_EQ(C->GetID(), "a");
  EXPECT_EQ(C->GetOwnerContainer(), Root.get());
  EXPECT_EQ(C->GetTransformMatrix().E0, (TFPoint{5, 6, 0}));
  EXPECT_EQ(C->GetFillOpacity(), 0.5f);
  const struct {
    double Opacity;
    uint32_t Top;
  } Rows[] = {{1, 0}, {2, 0}, {0.5, 127}, {0, 255}, {-1, 255}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Opacity);
    EXPECT_EQ(TkvSVGContainer::ApplyColorOpacity(0xAB123456, Row.Opacity),
              (Row.Top << 24) | 0x123456u);
  }
}

namespace {

// The items of an element's extended data as the DXF reader hands them back: each value item
// carries the key that came before it as its code.
std::unique_ptr<TkvCADExtendedData> AsReadBack(const TkvCADExtendedData& AWritten) {
  auto R = std::make_unique<TkvCADExtendedData>();
  for (int32_t I = 5; I + 1 < AWritten.GetDataCount(); I += 2) {
    if (AWritten.GetDataType(I) != edtInt16) break; // the closing brace
    const int16_t Key = AWritten.GetDataInt16(I);
    const int32_t V = I + 1;
    switch (AWritten.GetDataType(V)) {
    case edtByte:
      R->AddByte(Key, AWritten.GetDataByte(V), Key);
      break;
    case edtInt:
      R->AddInt(Key, AWritten.GetDataInt(V), Key);
      break;
    case edtSingle:
      R->AddSingle(Key, AWritten.GetDataSingle(V), Key);
      break;
    case edtF3DPoint:
      R->AddPoint(Key, AWritten.GetDataPoint(V), Key);
      break;
    case edtString:
      R->AddString(Key, AWritten.GetDataString(V), Key);
      break;
    default:
      ADD_FAILURE() << "unexpected item kind after key " << Key;
    }
  }
  return R;
}

// code:value of every item, for comparing two lists.
std::string Items(const TkvCADExtendedData& D) {
  std::string S;
  for (int32_t I = 0; I < D.GetDataCount(); ++I) {
    S += std::to_string(D.GetDataCode(I)) + ":";
    switch (D.GetDataType(I)) {
    case edtString:
      S += D.GetDataString(I);
      break;
    case edtF3DPoint: {
      const TFPoint P = D.GetDataPoint(I);
      S += std::to_string(P.X) + "," + std::to_string(P.Y) + "," + std::to_string(P.Z);
      break;
    }
    case edtSingle:
      S += std::to_string(D.GetDataSingle(I));
      break;
    default:
      S += std::to_string(D.GetDataInt64(I) + D.GetDataInt(I) + D.GetDataInt16(I) +
                          D.GetDataByte(I));
    }
    S += " ";
  }
  return S;
}

} // namespace

TEST(SVGProperties, ExtendedDataRoundTrips) {
  {
    // Without id and transform the pairs start with key 61 = 0, after the five header items.
    auto E = Element(3);
    TkvCADExtendedData D;
    EXPECT_TRUE(E->GetExtData(&D));
    EXPECT_EQ(D.GetDataString(1), "SVG");
    EXPECT_EQ(D.GetDataString(2), "{");
    EXPECT_EQ(D.GetDataInt(3), 70);
    EXPECT_EQ(D.GetDataInt(4), svgContainer);
    EXPECT_EQ(D.GetDataInt16(5), 61);
    EXPECT_EQ(D.GetDataByte(6), 0);
    EXPECT_EQ(D.GetDataString(D.GetDataCount() - 1), "}");
  }
  // Resolved values are written, so an inherited value travels explicitly.
  auto Root = Element(3);
  Root->SetFontName("Courier New");
  Root->SetStrokeOpacity(0.25f);
  for (int32_t Kind : {1, 2, 3}) {
    SCOPED_TRACE(Kind);
    auto E = Element(Kind, Root.get());
    E->SetID("shape-1");
    TFMatrix M;
    M.EX = {2, 0, 0};
    M.E0 = {10, -4, 0};
    E->SetTransformMatrix(M);
    E->SetFillColor(TkvFillColor::OfColor(0x00FF00));
    E->SetFillOpacity(0.5f);
    E->SetStrokeColor(0x0000FF);
    E->SetStrokeWidth(3);
    E->SetStrokeLineCap(2);
    E->SetFontStyles({fmBold, fmItalic});
    E->SetDisplay(16);
    TkvCADExtendedData Written;
    ASSERT_TRUE(E->GetExtData(&Written));
    auto Copy = Element(Kind);
    Copy->SetExtData(AsReadBack(Written).get());
    EXPECT_EQ(Copy->GetID(), "shape-1");
    EXPECT_EQ(Copy->GetTransformMatrix().E0, (TFPoint{10, -4, 0}));
    EXPECT_EQ(Copy->GetFontName(), Kind == 1 ? "Arial" : "Courier New");
    EXPECT_EQ(Copy->GetStrokeOpacity(), Kind == 2 ? 1.0f : 0.25f);
    TkvCADExtendedData Again;
    Copy->GetExtData(&Again);
    // Values a record kind does not keep come back as the root's defaults; the rest is equal.
    if (Kind == 3) {
      EXPECT_EQ(Items(Again), Items(Written));
    }
    EXPECT_EQ(Copy->GetFillColor(), E->GetFillColor());
    EXPECT_EQ(Copy->GetFontStyles().Mask(), E->GetFontStyles().Mask());
    EXPECT_FALSE(Copy->IsVisible());
  }
  // A style flag read back without its style gives a plain black fill.
  TkvCADExtendedData Style;
  Style.AddByte(62, 1, 62);
  auto S = Element(3);
  S->SetExtData(&Style);
  EXPECT_EQ(S->GetFillColor(), TkvFillColor::OfColor(0));
  EXPECT_FALSE(S->HasTransformMatrix());
}
