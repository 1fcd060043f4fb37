#pragma once
// The boundary to an outside mesh builder that turns B-rep faces into triangles and wires. No
// such builder ships on Linux: a caller may install one (an IkvMeshBuilder made by a factory);
// without it every wrapper answers -1, IsMeshBuilderAvailable is False and ACIS bodies draw as
// the SAT parser's wireframes. Records are plain structs; points are copied unchanged.
#include <cstdint>
#include <string>

struct TFPoint;

// The library's handle of one face or group; Context != nullptr means "built".
struct TkvContext {
  int32_t MagicBegin = 0;
  void* Context = nullptr;
  int32_t MagicEnd = 0;
};
using PkvContext = TkvContext*;

struct TkvMeshPoint {
  double X = 0, Y = 0, Z = 0;
};
TkvMeshPoint ToMeshPoint(const TFPoint& P);

// Written by the library for BeginSegment.
struct TkvSegmentInfo {
  int32_t HasColor = 0;
  double Red = 0, Green = 0, Blue = 0; // 0..1
  const char* Name = nullptr;
  int32_t TopologyKind = 0; // above 0: the record carries topology data
  double Volume = 0;
  double Area = 0;
  TkvMeshPoint CenterMass;
};

// Argument of the wire and isoline callbacks.
struct TkvWireSegment {
  int32_t Reserved = 0;
  TkvMeshPoint First;
  TkvMeshPoint Last;
  void* Creator = nullptr;
};

struct TkvMeshTriangle {
  TkvMeshPoint V[3];
  uint8_t Unread[24] = {};
};
struct TkvTriangleBatch {
  int32_t Count = 0;
  const TkvMeshTriangle* Items = nullptr;
};

using TkvMeshWireFunc = void (*)(const TkvWireSegment* ASegment);
using TkvMeshTriangleFunc = void (*)(const TkvTriangleBatch* ABatch, void* AMeshParam);
using TkvMeshBeginSegmentFunc = void (*)(void* AMeshParam, int32_t AIndex,
                                         const TkvSegmentInfo* AInfo);
using TkvMeshEndSegmentFunc = void (*)(void* AMeshParam);
// Callbacks the engine passes through without calling them itself.
using TkvMeshOpaqueFunc = void (*)();

// The caller's description of one meshing job.
struct TkvInitMeshBuilderData {
  int32_t File3DType = 0;
  const char* File3DName = nullptr;
  int32_t IndexFaceMap = 0;
  TkvMeshWireFunc DrawWireFunc = nullptr;
  TkvMeshWireFunc DrawISOFunc = nullptr;
  TkvMeshOpaqueFunc DrawTestFunc = nullptr;
  TkvMeshTriangleFunc TriangleFunc = nullptr;
  void* Self = nullptr;
  void* Creator = nullptr;
  void* MeshParam = nullptr;
  TkvMeshOpaqueFunc NewFaceGroupFunc = nullptr;
  TkvMeshOpaqueFunc StopFunc = nullptr;
  TkvMeshBeginSegmentFunc BeginSegment = nullptr;
  TkvMeshEndSegmentFunc EndSegment = nullptr;
};

struct TkvMeshParserParams {
  void* Self = nullptr;
  void* Creator = nullptr;
  TkvMeshWireFunc DrawWireFunc = nullptr;
  TkvMeshWireFunc DrawISOFunc = nullptr;
  TkvMeshOpaqueFunc DrawTestFunc = nullptr;
  TkvMeshOpaqueFunc StopFunc = nullptr;
  double Deviation = 0;
  int32_t MassProperties = 0;
  int32_t SecondSwitch = 0;
};

struct TkvMeshShapeStart {
  TkvMeshPoint EX, EY, EZ, E0;
  double MatrixPlus = 1;
  int32_t ManyLoops = 0;
};

// 20 zero bytes abandon a shape whose surface was refused.
struct TkvMeshShapeEnd {
  TkvMeshTriangleFunc TriangleFunc = nullptr;
  void** MeshParamCell = nullptr;
  TkvMeshOpaqueFunc NewFaceGroupFunc = nullptr;
  TkvMeshBeginSegmentFunc BeginSegment = nullptr;
  TkvMeshEndSegmentFunc EndSegment = nullptr;
};

struct TkvMeshWireEnd {
  int32_t CoEdgeOrientation = 0;
  int32_t EdgeOrientation = 0;
};

struct TkvMesh3DFileJob {
  int32_t File3DType = 0;
  const char* File3DName = nullptr;
  int32_t IndexFaceMap = 0;
  void* Self = nullptr;
};

struct TkvMeshArrayRef {
  int32_t Count = 0;
  int32_t ItemSize = 0;
  const void* Items = nullptr;
};

struct TkvMeshEdgeData {
  double StartParam = 0, EndParam = 0;
  TkvMeshPoint StartPoint, EndPoint;
  int32_t EdgeOrientation = 0; // 1 = reversed
  int32_t CoEdgeOrientation = 0;
};

struct TkvMeshPlane {
  TkvMeshPoint RootPoint, Normal, UDirection;
  int32_t ReverseV = 0;
  int32_t Orientation = 0;
};
struct TkvMeshCone {
  TkvMeshPoint BaseCenter, BaseNormal, BaseMajorAxis;
  double BaseRadiusRatio = 0;
  double SineAngle = 0, CosineAngle = 0;
  int32_t ReverseU = 0;
  int32_t Orientation = 0;
};
struct TkvMeshSphere {
  TkvMeshPoint Center;
  double Radius = 0;
  TkvMeshPoint UVOriginDir, PoleDir;
  int32_t ReverseV = 0;
  int32_t Orientation = 0;
};
struct TkvMeshTorus {
  TkvMeshPoint Center, Normal;
  double MajorRadius = 0, MinorRadius = 0;
  TkvMeshPoint UVOriginDir;
  int32_t ReverseV = 0;
  int32_t Orientation = 0;
};
struct TkvMeshSplineDirection {
  int32_t Degree = 0;
  int32_t Periodic = 0;
  TkvMeshArrayRef Knots;          // doubles
  TkvMeshArrayRef Multiplicities; // int32
};
struct TkvMeshSplineSurface {
  TkvMeshSplineDirection U, V;
  TkvMeshArrayRef ControlPoints; // TkvMeshPoint, u-major grid
  TkvMeshArrayRef Weights;       // doubles; empty when not rational
  int32_t Orientation = 0;
};
struct TkvMeshEllipse {
  TkvMeshPoint Center, Normal, MajorAxis;
  double RadiusRatio = 0;
  int32_t Unbounded = 0;
  TkvMeshEdgeData Edge;
};
struct TkvMeshStraight {
  TkvMeshPoint Direction, Root;
  int32_t Unbounded = 0;
  TkvMeshEdgeData Edge;
};
struct TkvMeshBSpline {
  int32_t Degree = 0;
  int32_t Periodic = 0;
  TkvMeshArrayRef ControlPoints, Weights, Knots, Multiplicities;
  int32_t Unbounded = 0;
  TkvMeshEdgeData Edge;
};

// The entry points, in the order the loader looks them up.
enum TkvMeshEntry : uint8_t {
  meInitContext,
  meFreeContext,
  meEndMakeShape,
  meOuterShape,
  meFailureMakeShape,
  meFile3DVectFile,
  meBeginMakeShape,
  meInvertMatrix,
  meEndWire,
  meBeginWire,
  meAddConeSurface,
  meAddPlaneSurface,
  meAddTorusSurface,
  meAddSphereSurface,
  meAddSplineSurface,
  meAddEllipse,
  meAddArc,
  meAddLine,
  meAddStraight,
  meAddBSpline,
  meInitParser
};
constexpr int MeshEntryCount = 21;
// "kvInitContext" ...
const char* MeshEntryName(TkvMeshEntry AEntry);

// What an installed builder offers. An entry it does not provide is never called; a call that
// throws counts as -1.
class IkvMeshBuilder {
public:
  virtual ~IkvMeshBuilder() = default;
  virtual bool ProvidesEntry(TkvMeshEntry AEntry) const { return true; }
  virtual int32_t InitContext(PkvContext AContext) = 0;
  virtual int32_t FreeContext(PkvContext AContext) = 0;
  virtual int32_t EndMakeShape(PkvContext AContext, const TkvMeshShapeEnd* AShapeEnd) = 0;
  virtual int32_t File3DVectFile(PkvContext AContext, const TkvMesh3DFileJob* AJob,
                                 const TkvMeshShapeEnd* AShapeEnd) = 0;
  virtual int32_t BeginMakeShape(PkvContext AContext, const TkvMeshShapeStart* AStart) = 0;
  virtual int32_t EndWire(PkvContext AContext, const TkvMeshWireEnd* AWireEnd) = 0;
  virtual int32_t BeginWire(PkvContext AContext) = 0;
  virtual int32_t AddConeSurface(PkvContext AContext, const TkvMeshCone* ACone) = 0;
  virtual int32_t AddPlaneSurface(PkvContext AContext, const TkvMeshPlane* APlane) = 0;
  virtual int32_t AddTorusSurface(PkvContext AContext, const TkvMeshTorus* ATorus) = 0;
  virtual int32_t AddSphereSurface(PkvContext AContext, const TkvMeshSphere* ASphere) = 0;
  virtual int32_t AddSplineSurface(PkvContext AContext, const TkvMeshSplineSurface* ASpline) = 0;
  virtual int32_t AddEllipse(PkvContext AContext, const TkvMeshEllipse* AEllipse) = 0;
  virtual int32_t AddStraight(PkvContext AContext, const TkvMeshStraight* AStraight) = 0;
  virtual int32_t AddBSpline(PkvContext AContext, const TkvMeshBSpline* ABSpline) = 0;
  virtual int32_t InitParser(PkvContext AContext, const TkvMeshParserParams* AParams) = 0;
};

// Makes the builder when the library is first needed (the folder as given to LoadMeshBuilder);
// nullptr = no library. Installed by a caller; none by default.
using TkvMeshBuilderFactory = IkvMeshBuilder* (*)(const std::string& AFolder);

// Loads once: later calls do nothing, whether the first found a builder or not.
void LoadMeshBuilder(const std::string& AFolder);
bool IsMeshBuilderAvailable();
bool IsMeshBuilderDisabled();
void DisableMeshBuilderForThread();
void EnableMeshBuilderForThread();
bool GetMeshBuilderGloballyDisabled();
void SetMeshBuilderGloballyDisabled(bool AValue);
const std::string& GetMeshBuilderFolder();
void SetMeshBuilderFolder(const std::string& AValue);

// The module settings copied into every mesh request: mass properties (1) and a second switch (0).
int32_t GetBrepMassPropertiesMode();
int32_t GetBrepSecondMode();

// Installs a factory and forgets any earlier load, so the next use loads afresh; the old state
// comes back when the scope ends (the loaded builder, if any, is freed then).
class TkvMeshBuilderScope {
public:
  explicit TkvMeshBuilderScope(TkvMeshBuilderFactory AFactory);
  ~TkvMeshBuilderScope();
  TkvMeshBuilderScope(const TkvMeshBuilderScope&) = delete;
  TkvMeshBuilderScope& operator=(const TkvMeshBuilderScope&) = delete;

private:
  struct TState;
  TState* FSaved;
};

// Clears the calling thread's disable flag also when the guarded work throws.
class TkvMeshBuilderThreadDisable {
public:
  TkvMeshBuilderThreadDisable() { DisableMeshBuilderForThread(); }
  ~TkvMeshBuilderThreadDisable() { EnableMeshBuilderForThread(); }
  TkvMeshBuilderThreadDisable(const TkvMeshBuilderThreadDisable&) = delete;
  TkvMeshBuilderThreadDisable& operator=(const TkvMeshBuilderThreadDisable&) = delete;
};

// ---- the guarded wrappers: -1 without the builder or the entry, or when the call throws ----
int32_t MeshInitContext(PkvContext AContext);
int32_t MeshFreeContext(PkvContext AContext);
int32_t MeshEndMakeShape(PkvContext AContext, const TkvMeshShapeEnd* AShapeEnd);
int32_t MeshFile3DVectFile(PkvContext AContext, const TkvMesh3DFileJob* AJob,
                           const TkvMeshShapeEnd* AShapeEnd);
int32_t MeshBeginMakeShape(PkvContext AContext, const TkvMeshShapeStart* AStart);
int32_t MeshEndWire(PkvContext AContext, const TkvMeshWireEnd* AWireEnd);
int32_t MeshBeginWire(PkvContext AContext);
int32_t MeshAddConeSurface(PkvContext AContext, const TkvMeshCone* ACone);
int32_t MeshAddPlaneSurface(PkvContext AContext, const TkvMeshPlane* APlane);
int32_t MeshAddTorusSurface(PkvContext AContext, const TkvMeshTorus* ATorus);
int32_t MeshAddSphereSurface(PkvContext AContext, const TkvMeshSphere* ASphere);
int32_t MeshAddSplineSurface(PkvContext AContext, const TkvMeshSplineSurface* ASpline);
int32_t MeshAddEllipse(PkvContext AContext, const TkvMeshEllipse* AEllipse);
int32_t MeshAddStraight(PkvContext AContext, const TkvMeshStraight* AStraight);
int32_t MeshAddBSpline(PkvContext AContext, const TkvMeshBSpline* ABSpline);
int32_t MeshInitParser(PkvContext AContext, const TkvMeshParserParams* AParams);
