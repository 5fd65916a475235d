#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One string block element: a language number and its text (single bytes, no terminator).
struct tag_SBKEL {
    uint8_t language = 0;
    std::string text;
};

using StringBlock = std::vector<tag_SBKEL>;
