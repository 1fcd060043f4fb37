// Keeps the library non-empty whatever the folders hold.
namespace kv {
int EngineAnchor = 0;
}
