#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/ItemId.h"

// The two lists of a document whose elements are items with ids.
enum class ItemKind : uint8_t { Package, Sprite };

// One change of a document, as its observers hear of it after it happened. Positions are those
// in the item's list: where it was inserted, where it was before it was removed, where it moved
// from and to (to counted after its removal), where it is when changed.
struct DocumentChange {
    enum class What : uint8_t {
        ItemInserted,
        ItemRemoved,
        ItemMoved,
        ItemChanged, // a package's file, a sprite's picture
        TextChanged, // string block `block`
        FixedDataChanged,
        FlagsChanged,   // the stock flag
        Reloaded,       // everything: the document was emptied, opened or made new
        HistoryChanged, // what Undo and Redo would do, and the modified flag
    };
    What what = What::Reloaded;
    ItemKind kind = ItemKind::Package;
    ItemId id = kNoItem;
    size_t position = 0;
    size_t to = 0;
    int block = 0;
};
