#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// width columns by height rows of palette indexes, row 0 at the top, rows stored one after another.
struct PixelMatrix {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    PixelMatrix() = default;
    PixelMatrix(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0) {}

    uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};
