// Keeps the library non-empty whatever the folder holds.
namespace kv { int PlatformAnchor = 0; }
