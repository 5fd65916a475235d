#include "framework/ItemId.h"

#include <atomic>

ItemId NewItemId()
{
    static std::atomic<ItemId> next{1};
    ItemId id = next.fetch_add(1, std::memory_order_relaxed);
    // After four thousand million elements the count starts over, past the id of no element.
    while (id == kNoItem)
        id = next.fetch_add(1, std::memory_order_relaxed);
    return id;
}
