#pragma once
#include <cstdint>

// Whether a sprite or package DAT of a template got its content from the file the template names.
// An item whose file failed keeps its place and its path, so that nothing moves up a place and the
// next template save still names the file; it cannot go into an object file until it is read.
enum class ItemFileState : uint8_t {
    Read,       // read from its file, or made without one
    Missing,    // its file cannot be found
    Unreadable, // its file is there but is not one the item can be read from
};

// "missing" or "unreadable", as the status bar and the checks say it; "" for Read.
constexpr const char* ItemFileStateName(ItemFileState state)
{
    switch (state) {
    case ItemFileState::Read:
        break;
    case ItemFileState::Missing:
        return "missing";
    case ItemFileState::Unreadable:
        return "unreadable";
    }
    return "";
}
