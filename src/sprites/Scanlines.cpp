#include "sprites/Scanlines.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxRunLength = 127;
constexpr int kMaxRunStart = 255;
constexpr size_t kMaxRowStart = 0xFFFF;
constexpr uint8_t kLastRunBit = 0x80;

// Appends one run; false when its start column cannot be stored.
bool AppendRun(const tag_chunk& run, std::vector<uint8_t>& out)
{
    if (run.x > kMaxRunStart)
        return false;
    out.push_back(static_cast<uint8_t>(run.length | (run.last ? kLastRunBit : 0)));
    out.push_back(static_cast<uint8_t>(run.x));
    out.insert(out.end(), run.pixels, run.pixels + run.length);
    return true;
}

// Encodes one row after the data written so far; the row's first run goes at out.size().
bool EncodeRow(const uint8_t* row, int width, std::vector<uint8_t>& out)
{
    size_t lastRunPos = out.size();
    bool haveRun = false;
    tag_chunk run;
    bool open = false;

    auto closeRun = [&]() {
        lastRunPos = out.size();
        haveRun = true;
        open = false;
        return AppendRun(run, out);
    };

    for (int x = 0; x < width; ++x) {
        const uint8_t value = row[x];
        if (value == 0) {
            if (open && !closeRun())
                return false;
            continue;
        }
        // A stretch longer than a run can hold carries on in an adjacent run.
        if (open && run.length == kMaxRunLength && !closeRun())
            return false;
        if (!open) {
            run = tag_chunk{};
            run.x = x;
            open = true;
        }
        run.pixels[run.length++] = value;
    }

    if (open) {
        run.last = 1;
        return closeRun();
    }
    if (haveRun) {
        out[lastRunPos] |= kLastRunBit;
        return true;
    }
    // A row without opaque pixels: the one form the decoder reads as a transparent row.
    run = tag_chunk{};
    run.last = 1;
    return AppendRun(run, out);
}

} // namespace

bool EncodeScanlines(const PixelMatrix& pixels, std::vector<uint8_t>& out)
{
    out.clear();
    const int width = pixels.width;
    const int height = pixels.height;
    if (width < 0 || height < 0 || pixels.pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;

    std::vector<uint8_t> block(2 * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const size_t rowStart = block.size();
        if (rowStart > kMaxRowStart || !EncodeRow(pixels.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width, block))
            return false;
        block[2 * static_cast<size_t>(y)] = static_cast<uint8_t>(rowStart & 0xFF);
        block[2 * static_cast<size_t>(y) + 1] = static_cast<uint8_t>(rowStart >> 8);
    }
    out = std::move(block);
    return true;
}

bool DecodeScanlines(const uint8_t* data, size_t size, int width, int height, PixelMatrix& out)
{
    bool intact = width >= 0 && height >= 0;
    out = PixelMatrix(std::max(width, 0), std::max(height, 0));
    if (data == nullptr)
        size = 0;

    for (int y = 0; y < out.height; ++y) {
        const size_t entry = 2 * static_cast<size_t>(y);
        if (entry + 2 > size) {
            intact = false;
            break; // the table itself is cut short; no later row has an offset either
        }
        size_t pos = static_cast<size_t>(data[entry]) | (static_cast<size_t>(data[entry + 1]) << 8);
        for (;;) {
            if (pos + 2 > size) {
                intact = false;
                break;
            }
            const uint8_t head = data[pos];
            const int x = data[pos + 1];
            const size_t length = head & 0x7F;
            const size_t available = std::min(length, size - (pos + 2));
            if (available < length)
                intact = false;
            // Columns from x up to the matrix edge take pixels; the rest are dropped.
            const size_t fits = x < out.width ? std::min(available, static_cast<size_t>(out.width - x)) : 0;
            if (fits < available)
                intact = false;
            if (fits > 0)
                std::memcpy(&out.at(x, y), data + pos + 2, fits);
            if (available < length || (head & kLastRunBit))
                break;
            pos += 2 + length;
        }
    }
    return intact;
}
