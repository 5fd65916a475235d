#pragma once
#include <cstdint>

// The identity of one element of a document (a package entry, a sprite) for as long as the
// program runs: it stays the same when the element moves, leaves the document for an undo step
// and comes back. 0 is no element.
using ItemId = uint32_t;
inline constexpr ItemId kNoItem = 0;

// A fresh id, never given before in this run; safe from any thread.
[[nodiscard]] ItemId NewItemId();
