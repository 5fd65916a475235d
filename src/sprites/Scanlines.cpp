#include "sprites/Scanlines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxRunLength = 127;
constexpr int kMaxRunStart = 255;
constexpr size_t kMaxRowStart = 0xFFFF;
constexpr uint8_t kLastRunBit = 0x80;

void AppendRun(const tag_chunk& run, std::vector<uint8_t>& out)
{
    out.push_back(static_cast<uint8_t>(run.length | (run.last ? kLastRunBit : 0)));
    out.push_back(static_cast<uint8_t>(run.x));
    out.insert(out.end(), run.pixels, run.pixels + run.length);
}

// Appends the runs of one stretch of opaque pixels, columns start to start + count - 1. Runs are
// as long as a run can be, except that a stretch which would otherwise need a run starting past
// column 255 has the run before that point end at column 254, so the rest starts at column 255:
// the stretch of columns 10 to 265 goes as 10/127, 137/118, 255/11 rather than 10/127, 137/127,
// 264/2.
// That takes no more runs than the greedy split, so no row grows by it. False when no split can
// store the stretch: it starts past column 255 or reaches past column 381.
bool AppendStretch(const uint8_t* row, int start, int count, std::vector<uint8_t>& out, size_t& lastRunPos)
{
    int x = start;
    int left = count;
    while (left > 0) {
        if (x > kMaxRunStart)
            return false;
        int length = std::min(kMaxRunLength, left);
        if (length < left && x + length > kMaxRunStart)
            length = kMaxRunStart - x;
        if (length <= 0)
            return false;
        // The run's bytes go straight to the block: length, column, pixels.
        lastRunPos = out.size();
        out.resize(lastRunPos + 2 + static_cast<size_t>(length));
        out[lastRunPos] = static_cast<uint8_t>(length);
        out[lastRunPos + 1] = static_cast<uint8_t>(x);
        std::memcpy(out.data() + lastRunPos + 2, row + x, static_cast<size_t>(length));
        x += length;
        left -= length;
    }
    return true;
}

// Column of the first opaque pixel of the row from column x on, or width when there is none. Rows
// are mostly transparent margins, so they are skipped eight pixels at a time.
int NextOpaque(const uint8_t* row, int x, int width)
{
    for (; x + 8 <= width; x += 8) {
        uint64_t pixels;
        std::memcpy(&pixels, row + x, sizeof pixels);
        if (pixels != 0) {
            const int zeros = std::endian::native == std::endian::little ? std::countr_zero(pixels) : std::countl_zero(pixels);
            return x + zeros / 8;
        }
    }
    while (x < width && row[x] == 0)
        ++x;
    return x;
}

// Encodes one row after the data written so far; the row's first run goes at out.size().
bool EncodeRow(const uint8_t* row, int width, std::vector<uint8_t>& out)
{
    size_t lastRunPos = out.size();
    bool haveRun = false;
    for (int x = NextOpaque(row, 0, width); x < width; x = NextOpaque(row, x, width)) {
        const void* transparent = std::memchr(row + x, 0, static_cast<size_t>(width - x));
        const int end = transparent ? static_cast<int>(static_cast<const uint8_t*>(transparent) - row) : width;
        if (!AppendStretch(row, x, end - x, out, lastRunPos))
            return false;
        haveRun = true;
        x = end;
    }
    if (haveRun) {
        out[lastRunPos] |= kLastRunBit;
        return true;
    }
    // A row without opaque pixels: the one form the decoder reads as a transparent row.
    tag_chunk run;
    run.last = 1;
    AppendRun(run, out);
    return true;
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
    // A row of valid data has at most one run per pixel, or its single empty run, and its runs
    // hold no more pixels than the row is wide. Rows are walked no further than that, so that a
    // chain of runs that many rows share, or that never ends, costs no more than real rows would.
    const size_t maxRuns = static_cast<size_t>(out.width) + 1;
    const size_t maxPixels = static_cast<size_t>(out.width);

    for (int y = 0; y < out.height; ++y) {
        const size_t entry = 2 * static_cast<size_t>(y);
        if (entry + 2 > size) {
            intact = false;
            break; // the table itself is cut short; no later row has an offset either
        }
        size_t pos = static_cast<size_t>(data[entry]) | (static_cast<size_t>(data[entry + 1]) << 8);
        size_t runs = 0;
        size_t pixels = 0;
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
            ++runs;
            pixels += length;
            if (runs >= maxRuns || pixels > maxPixels) {
                intact = false;
                break;
            }
            pos += 2 + length;
        }
    }
    return intact;
}
