/*
 * Forwards meshing calls to an optional builder object and turns its absence, a missing entry or
 * an exception into -1. One process-wide TModule holds the folder, the factory, the builder it
 * made and the global switch; a second switch is kept per thread. IsMeshBuilderAvailable checks
 * the switches and loads on demand. The wrappers do neither, so it or LoadMeshBuilder has to run
 * before the first wrapper call. TkvMeshBuilderScope swaps the module state for its lifetime.
 */
#include "model/kvMeshBuilderWrapper.h"

#include <memory>

#include "foundation/kvRecords.h"

namespace {

// Process-wide like a loaded library: filled on first use, never unloaded by the engine.
struct TModule {
  std::string Folder;
  // Set by the first load attempt, whether or not it gave a builder.
  bool LoadTried = false;
  bool GloballyDisabled = false;
  TkvMeshBuilderFactory Factory = nullptr;
  std::unique_ptr<IkvMeshBuilder> Builder;
};
// The state is made on the first call, so it is ready even for code that runs during static
// initialization.
TModule& Module() {
  static TModule M;
  return M;
}
// A plain flag, not a count: one enable undoes any number of disables on the same thread.
thread_local bool ThreadDisabled = false;

// Indexed by TkvMeshEntry, so the order must match the enum: meBeginMakeShape is 6 and finds
// "kvBeginMakeShape". A list that is too short still compiles and leaves null names at the end.
constexpr const char* EntryNames[MeshEntryCount] = {
    "kvInitContext",      "kvFreeContext",      "kvEndMakeShape",     "kvOuterShape",
    "kvFailureMakeShape", "kvFile3DVectFile",   "kvBeginMakeShape",   "kvInvertMatrix",
    "kvEndWire",          "kvBeginWire",        "kvAddConeSurface",   "kvAddPlaneSurface",
    "kvAddTorusSurface",  "kvAddSphereSurface", "kvAddSplineSurface", "kvAddEllipse",
    "kvAddArc",           "kvAddLine",          "kvAddStraight",      "kvAddBSpline",
    "kvInitParser"};

// The loaded builder when it provides AEntry.
IkvMeshBuilder* Entry(TkvMeshEntry AEntry) {
  IkvMeshBuilder* B = Module().Builder.get();
  return B && B->ProvidesEntry(AEntry) ? B : nullptr;
}

// Runs ACall on the builder before returning, which is why the wrappers can capture their
// arguments by reference. A -1 returned by the builder itself looks the same as a call that was
// not made.
template <class F> int32_t Guarded(TkvMeshEntry AEntry, F&& ACall) {
  IkvMeshBuilder* B = Entry(AEntry);
  if (!B) return -1;
  try {
    return ACall(*B);
  } catch (...) {
    return -1; // nothing from inside the library reaches the user
  }
}

} // namespace

struct TkvMeshBuilderScope::TState {
  TModule Old;
};

// The builder is moved out, which leaves M.Builder null, and LoadTried is cleared; both are needed
// for the next IsMeshBuilderAvailable to call AFactory. Folder stays as it was, so the new factory
// is given the current one. The per-thread switch is not part of the saved state.
TkvMeshBuilderScope::TkvMeshBuilderScope(TkvMeshBuilderFactory AFactory) : FSaved(new TState) {
  TModule& M = Module();
  FSaved->Old.Folder = M.Folder;
  FSaved->Old.LoadTried = M.LoadTried;
  FSaved->Old.GloballyDisabled = M.GloballyDisabled;
  FSaved->Old.Factory = M.Factory;
  FSaved->Old.Builder = std::move(M.Builder);
  M.LoadTried = false;
  M.GloballyDisabled = false;
  M.Factory = AFactory;
}

// The move assignment frees the builder loaded within the scope and puts the old one back. Changes
// made meanwhile to the folder or the global switch are undone too. Nested scopes must end in
// reverse order, or an inner state would be put back last.
TkvMeshBuilderScope::~TkvMeshBuilderScope() {
  TModule& M = Module();
  M = std::move(FSaved->Old);
  delete FSaved;
}

TkvMeshPoint ToMeshPoint(const TFPoint& P) {
  return {P.X, P.Y, P.Z};
}

const char* MeshEntryName(TkvMeshEntry AEntry) {
  return AEntry < MeshEntryCount ? EntryNames[AEntry] : "";
}

void LoadMeshBuilder(const std::string& AFolder) {
  TModule& M = Module();
  // While globally disabled, LoadTried is not set, so a load can still happen once the switch is
  // cleared.
  if (M.LoadTried || M.GloballyDisabled) return;
  M.LoadTried = true; // a failed load is not retried
  // The module owns what the factory returns. AFolder is only passed on and does not change the
  // stored folder.
  if (M.Factory) M.Builder.reset(M.Factory(AFolder));
}

bool IsMeshBuilderDisabled() {
  return ThreadDisabled || Module().GloballyDisabled;
}

bool IsMeshBuilderAvailable() {
  // Tested first, so that a disabled builder is not loaded just by asking for it.
  if (IsMeshBuilderDisabled()) return false;
  if (!Module().Builder) LoadMeshBuilder(Module().Folder);
  // A builder without the parser entry counts as unavailable, whatever else it provides.
  return Entry(meInitParser) != nullptr;
}

void DisableMeshBuilderForThread() {
  ThreadDisabled = true;
}
void EnableMeshBuilderForThread() {
  ThreadDisabled = false;
}
bool GetMeshBuilderGloballyDisabled() {
  return Module().GloballyDisabled;
}
// Leaves a loaded builder in place, so clearing the switch makes it usable again without a new
// load.
void SetMeshBuilderGloballyDisabled(bool AValue) {
  Module().GloballyDisabled = AValue;
}
// Refers to the live setting: the text changes with the next SetMeshBuilderFolder or when a
// TkvMeshBuilderScope ends.
const std::string& GetMeshBuilderFolder() {
  return Module().Folder;
}
// Has no effect on a builder already loaded; the folder is read only when IsMeshBuilderAvailable
// starts a load.
void SetMeshBuilderFolder(const std::string& AValue) {
  Module().Folder = AValue;
}

int32_t GetBrepMassPropertiesMode() {
  return 1;
}
int32_t GetBrepSecondMode() {
  return 0;
}

// Like all the wrappers below, it hands its pointers to the builder unchecked and returns the
// builder's own result.
int32_t MeshInitContext(PkvContext AContext) {
  return Guarded(meInitContext, [&](IkvMeshBuilder& B) { return B.InitContext(AContext); });
}
int32_t MeshFreeContext(PkvContext AContext) {
  return Guarded(meFreeContext, [&](IkvMeshBuilder& B) { return B.FreeContext(AContext); });
}
int32_t MeshEndMakeShape(PkvContext AContext, const TkvMeshShapeEnd* AShapeEnd) {
  return Guarded(meEndMakeShape,
                 [&](IkvMeshBuilder& B) { return B.EndMakeShape(AContext, AShapeEnd); });
}
int32_t MeshFile3DVectFile(PkvContext AContext, const TkvMesh3DFileJob* AJob,
                           const TkvMeshShapeEnd* AShapeEnd) {
  return Guarded(meFile3DVectFile,
                 [&](IkvMeshBuilder& B) { return B.File3DVectFile(AContext, AJob, AShapeEnd); });
}
int32_t MeshBeginMakeShape(PkvContext AContext, const TkvMeshShapeStart* AStart) {
  return Guarded(meBeginMakeShape,
                 [&](IkvMeshBuilder& B) { return B.BeginMakeShape(AContext, AStart); });
}
int32_t MeshEndWire(PkvContext AContext, const TkvMeshWireEnd* AWireEnd) {
  return Guarded(meEndWire, [&](IkvMeshBuilder& B) { return B.EndWire(AContext, AWireEnd); });
}
int32_t MeshBeginWire(PkvContext AContext) {
  return Guarded(meBeginWire, [&](IkvMeshBuilder& B) { return B.BeginWire(AContext); });
}
int32_t MeshAddConeSurface(PkvContext AContext, const TkvMeshCone* ACone) {
  return Guarded(meAddConeSurface,
                 [&](IkvMeshBuilder& B) { return B.AddConeSurface(AContext, ACone); });
}
int32_t MeshAddPlaneSurface(PkvContext AContext, const TkvMeshPlane* APlane) {
  return Guarded(meAddPlaneSurface,
                 [&](IkvMeshBuilder& B) { return B.AddPlaneSurface(AContext, APlane); });
}
int32_t MeshAddTorusSurface(PkvContext AContext, const TkvMeshTorus* ATorus) {
  return Guarded(meAddTorusSurface,
                 [&](IkvMeshBuilder& B) { return B.AddTorusSurface(AContext, ATorus); });
}
int32_t MeshAddSphereSurface(PkvContext AContext, const TkvMeshSphere* ASphere) {
  return Guarded(meAddSphereSurface,
                 [&](IkvMeshBuilder& B) { return B.AddSphereSurface(AContext, ASphere); });
}
int32_t MeshAddSplineSurface(PkvContext AContext, const TkvMeshSplineSurface* ASpline) {
  return Guarded(meAddSplineSurface,
                 [&](IkvMeshBuilder& B) { return B.AddSplineSurface(AContext, ASpline); });
}
int32_t MeshAddEllipse(PkvContext AContext, const TkvMeshEllipse* AEllipse) {
  return Guarded(meAddEllipse, [&](IkvMeshBuilder& B) { return B.AddEllipse(AContext, AEllipse); });
}
int32_t MeshAddStraight(PkvContext AContext, const TkvMeshStraight* AStraight) {
  return Guarded(meAddStraight,
                 [&](IkvMeshBuilder& B) { return B.AddStraight(AContext, AStraight); });
}
int32_t MeshAddBSpline(PkvContext AContext, const TkvMeshBSpline* ABSpline) {
  return Guarded(meAddBSpline, [&](IkvMeshBuilder& B) { return B.AddBSpline(AContext, ABSpline); });
}
// Uses the entry that IsMeshBuilderAvailable tests, so after a True answer, with the module state
// unchanged, -1 can only come from the builder's own result or from an exception.
int32_t MeshInitParser(PkvContext AContext, const TkvMeshParserParams* AParams) {
  return Guarded(meInitParser, [&](IkvMeshBuilder& B) { return B.InitParser(AContext, AParams); });
}
