#pragma once
// The one collation of the engine's sorted string lists: code-point order, with simple Unicode case
// folding when case does not matter. Sorting and binary search both go through it.
#include <cstdint>
#include <string_view>

// Negative, 0 or positive as A sorts before, with or after B. Text is UTF-8; a malformed byte
// sorts after every character and equals only itself, so every text has a place in the order.
int kvCollate(std::string_view A, std::string_view B, bool ACaseSensitive);
