#include "container/ChunkRunLength.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

#include "container/ChunkWords.h"

namespace chunk {

namespace {

constexpr size_t RepeatCount(uint8_t control) { return 257u - control; }

// Both kinds of run are kept within 125 bytes. The format allows more (the decoder takes 128
// literal and 129 repeated bytes); 125 is the limit of the encoder that objects of this kind have
// always been written with, and keeping it gives the same object data the same file bytes as that
// encoder. Raising it would change the bytes of every object and template file saved.
constexpr size_t kMaxEncodedRun = 125;

// Run-length decoding walks the control bytes twice: once to measure the output, once to fill
// it. Where one run ends decides where the next begins, so a single walk is a chain of dependent
// loads and the processor spends most of it waiting. Both passes therefore walk kRunWalks
// stretches of the input side by side.

// A 128-byte literal takes 129 input bytes, a repeat gives up to 129 output bytes.
constexpr size_t kLongestRun = 129;
constexpr size_t kRunWalks = 4;
// Below this the input is walked in one piece.
constexpr size_t kMinSplitInput = 4096;
// A walk started on an arbitrary byte of the input mostly falls into step with the true walk
// within a few dozen runs; once both stand on the same control byte they stay together.
constexpr size_t kMaxJoinSteps = 256;

// Output bytes of the run that a control byte starts.
constexpr std::array<uint8_t, 256> kRunOutput = [] {
    std::array<uint8_t, 256> bytes{};
    for (size_t control = 0; control < bytes.size(); ++control)
        bytes[control] = static_cast<uint8_t>(control < 0x80 ? control + 1 : RepeatCount(uint8_t(control)));
    return bytes;
}();

// Offset of the run after the one at offset run. A choice between two ready offsets, which
// compilers make a conditional move: a branch here would follow the irregular mix of literal and
// repeat runs and be mispredicted about every other run.
size_t NextRun(const uint8_t* in, size_t run)
{
    const size_t control = in[run];
    const size_t afterRepeat = run + 2;
    const size_t afterLiteral = afterRepeat + control;
    return control < 0x80 ? afterLiteral : afterRepeat;
}

struct RunWalk {
    size_t at = 0;          // offset of the next control byte
    uint64_t produced = 0;  // output of the runs walked so far

    void Step(const uint8_t* in)
    {
        produced += kRunOutput[in[at]];
        at = NextRun(in, at);
    }
};

// Where the walks of the fill pass start: walk i at input offset inStart[i] and output offset
// outStart[i], each on a true control byte; entry [walks] holds the ends.
struct RunLengthPlan {
    size_t walks = 1;
    size_t inStart[kRunWalks + 1] = {};
    uint64_t outStart[kRunWalks + 1] = {};
};

// Takes each walk up to the first control byte at or beyond its end.
void WalkSideBySide(const uint8_t* in, RunWalk (&walks)[kRunWalks], const size_t (&ends)[kRunWalks])
{
    static_assert(kRunWalks == 4);
    for (;;) {
        // Steps that no walk can take past its end.
        size_t steps = std::numeric_limits<size_t>::max();
        for (size_t i = 0; i < kRunWalks; ++i) {
            if (walks[i].at >= ends[i])
                return;
            steps = std::min(steps, (ends[i] - walks[i].at - 1) / kLongestRun + 1);
        }
        // Local copies keep the four walks in registers.
        RunWalk a = walks[0], b = walks[1], c = walks[2], d = walks[3];
        for (; steps != 0; --steps) {
            a.Step(in);
            b.Step(in);
            c.Step(in);
            d.Step(in);
        }
        walks[0] = a, walks[1] = b, walks[2] = c, walks[3] = d;
    }
}

// First pass: the output size and the plan of the fill pass, or false when a run reaches past
// the end of the input or the output would exceed maxOutput. A run that reaches past the end
// leaves the walk beyond the input, so one test at the end catches it.
//
// Only the first stretch is known to start on a control byte. The others are walked from their
// first byte as a guess; the true walk, arriving from the stretch before, then follows the
// guess until the two meet, and from there on the guess was right.
bool MeasureRunLength(const uint8_t* in, size_t size, uint64_t maxOutput, RunLengthPlan& plan)
{
    const size_t stretches = size >= kMinSplitInput ? kRunWalks : 1;
    size_t bounds[kRunWalks + 1];
    for (size_t i = 0; i < stretches; ++i)
        bounds[i] = size / stretches * i;
    bounds[stretches] = size;

    RunWalk walks[kRunWalks];
    for (size_t i = 0; i < stretches; ++i)
        walks[i].at = bounds[i];
    if (stretches == kRunWalks)
        WalkSideBySide(in, walks, {bounds[1], bounds[2], bounds[3], bounds[4]});
    for (size_t i = 0; i < stretches; ++i)
        while (walks[i].at < bounds[i + 1])
            walks[i].Step(in);

    plan.walks = 1;
    RunWalk truth = walks[0];
    for (size_t i = 1; i < stretches; ++i) {
        RunWalk guess;
        guess.at = bounds[i];
        for (size_t steps = 0; truth.at != guess.at && truth.at < bounds[i + 1] && steps < kMaxJoinSteps; ++steps)
            (truth.at < guess.at ? truth : guess).Step(in);
        if (truth.at == guess.at && guess.at < bounds[i + 1]) {
            plan.inStart[plan.walks] = truth.at;
            plan.outStart[plan.walks] = truth.produced;
            ++plan.walks;
            truth.produced += walks[i].produced - guess.produced;
            truth.at = walks[i].at;
        } else {
            // No meeting: the true walk crosses the stretch itself.
            while (truth.at < bounds[i + 1])
                truth.Step(in);
        }
    }
    if (truth.at != size || truth.produced > maxOutput)
        return false;
    plan.inStart[plan.walks] = size;
    plan.outStart[plan.walks] = truth.produced;
    return true;
}

// The fill pass writes a run as whole 16-byte blocks, so that its first block is one vector move
// whatever its kind and length; the next run overwrites what a block wrote past the run's end.
constexpr size_t kBlock = 16;
// Bytes a run may read from its control byte on, and write, in whole blocks.
constexpr size_t kBlockedRunIn = 1 + 128;
constexpr size_t kBlockedRunOut = (kLongestRun + kBlock - 1) / kBlock * kBlock;

// Blocks of one byte value: the source of a repeat run.
struct alignas(64) BroadcastRows {
    uint8_t row[256][kBlock];
};

constexpr BroadcastRows kBroadcastRows = [] {
    BroadcastRows rows{};
    for (size_t value = 0; value < 256; ++value)
        for (uint8_t& byte : rows.row[value])
            byte = static_cast<uint8_t>(value);
    return rows;
}();

// One walk of the fill pass, over input that MeasureRunLength accepted: from in until the next
// walk's first run, into out until outEnd.
struct FillWalk {
    const uint8_t* in;
    uint8_t* out;
    uint8_t* outEnd;
};

// Runs that the walk can write in blocks before it might read past the input or write past its
// part of the output.
size_t BlockSteps(const FillWalk& walk, const uint8_t* inEnd)
{
    const size_t inRoom = size_t(inEnd - walk.in);
    const size_t outRoom = size_t(walk.outEnd - walk.out);
    if (inRoom < kBlockedRunIn || outRoom < kBlockedRunOut)
        return 0;
    return std::min(inRoom - kBlockedRunIn, outRoom - kBlockedRunOut) / kLongestRun + 1;
}

// The block source of a run: its literal bytes or a row of its repeated byte. Chosen without a
// branch, for the same reason as in NextRun.
const uint8_t* ChooseSource(size_t control, const uint8_t* literal, const uint8_t* repeat)
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Written out, because the compiler turns every form of this choice into a branch; the
    // conditional move makes the fill pass about a fifth faster than the indexed form below.
    asm("cmpq $0x80, %[control]\n\t"
        "cmovaeq %[repeat], %[literal]"
        : [literal] "+r"(literal)
        : [control] "r"(control), [repeat] "r"(repeat)
        : "cc");
    return literal;
#else
    // An index the compiler cannot turn into a branch.
    const uint8_t* const sources[2] = {literal, repeat};
    return sources[control >> 7];
#endif
}

void FillInBlocks(FillWalk& walk)
{
    const uint8_t* const run = walk.in;
    const size_t control = run[0];
    const size_t count = kRunOutput[control];
    const uint8_t* from = ChooseSource(control, run + 1, kBroadcastRows.row[run[1]]);
    uint8_t* const to = walk.out;
    const uint8_t* const afterRepeat = run + 2;
    walk.in = control < 0x80 ? afterRepeat + control : afterRepeat;
    walk.out = to + count;
    std::memcpy(to, from, kBlock);
    if (count > kBlock) [[unlikely]] {
        const size_t stride = control < 0x80 ? kBlock : 0;   // one row serves a whole repeat run
        for (size_t done = kBlock; done < count; done += kBlock) {
            from += stride;
            std::memcpy(to + done, from, kBlock);
        }
    }
}

void FillExactly(FillWalk& walk)
{
    const uint8_t control = walk.in[0];
    if (control < 0x80) {
        const size_t count = size_t(control) + 1;
        std::memcpy(walk.out, walk.in + 1, count);
        walk.in += count + 1;
        walk.out += count;
    } else {
        const size_t count = RepeatCount(control);
        std::memset(walk.out, walk.in[1], count);
        walk.in += 2;
        walk.out += count;
    }
}

void FillSideBySide(FillWalk (&walks)[kRunWalks], const uint8_t* inEnd)
{
    static_assert(kRunWalks == 4);
    for (;;) {
        size_t steps = std::numeric_limits<size_t>::max();
        for (const FillWalk& walk : walks)
            steps = std::min(steps, BlockSteps(walk, inEnd));
        if (steps == 0)
            return;
        FillWalk a = walks[0], b = walks[1], c = walks[2], d = walks[3];
        for (; steps != 0; --steps) {
            FillInBlocks(a);
            FillInBlocks(b);
            FillInBlocks(c);
            FillInBlocks(d);
        }
        walks[0] = a, walks[1] = b, walks[2] = c, walks[3] = d;
    }
}

// Second pass, into exactly the measured size.
void ExpandRunLength(const uint8_t* in, size_t size, uint8_t* out, const RunLengthPlan& plan)
{
    const uint8_t* const inEnd = in + size;
    FillWalk walks[kRunWalks];
    for (size_t i = 0; i < plan.walks; ++i)
        walks[i] = FillWalk{in + plan.inStart[i], out + plan.outStart[i], out + plan.outStart[i + 1]};
    if (plan.walks == kRunWalks)
        FillSideBySide(walks, inEnd);
    for (size_t i = 0; i < plan.walks; ++i) {
        FillWalk walk = walks[i];
        for (size_t steps; (steps = BlockSteps(walk, inEnd)) != 0;)
            for (; steps != 0; --steps)
                FillInBlocks(walk);
        // The last runs of each part are copied exactly, leaving the next part alone.
        const uint8_t* const end = in + plan.inStart[i + 1];
        while (walk.in < end)
            FillExactly(walk);
    }
}

// Length of the literal run starting at in[0], n >= 2 and in[0] != in[1]: it stops before the
// first pair of equal bytes, which then starts a repeat run. The last byte of the window is
// compared with the byte after it only when the input has one; available is the number of
// bytes from in[0] to the end of the input.
size_t LiteralLength(const uint8_t* in, size_t n, size_t available)
{
    const size_t lastCompared = available > n ? n : n - 1;
    size_t j = 1;
    // Eight neighbour comparisons at once while both words lie inside the input.
    for (; j < lastCompared && j + 9 <= available; j += 8) {
        const size_t pair = j + FirstZeroByte(Load64(in + j) ^ Load64(in + j + 1));
        if (pair < j + 8)
            return pair < lastCompared ? pair : n;
    }
    for (; j < lastCompared; ++j)
        if (in[j] == in[j + 1])
            return j;
    return n;
}

// Number of bytes from in[0] on that equal in[0], at most n; in[1] is known to equal in[0].
size_t RepeatLength(const uint8_t* in, size_t n)
{
    const uint64_t pattern = in[0] * kEveryByte;
    size_t count = 2;
    while (count + 8 <= n) {
        const size_t equal = FirstNonzeroByte(Load64(in + count) ^ pattern);
        count += equal;
        if (equal < 8)
            return count;
    }
    while (count < n && in[count] == in[0])
        ++count;
    return count;
}

// Writes the run-length form of in to out, which must have room for MaxRunLengthSize(size).
size_t EncodeRunLengthInto(const uint8_t* in, size_t size, uint8_t* out)
{
    uint8_t* const outStart = out;
    size_t pos = 0;
    while (pos < size) {
        const size_t n = std::min(kMaxEncodedRun, size - pos);
        const uint8_t* here = in + pos;
        if (n >= 2 && here[1] == here[0]) {
            const size_t count = RepeatLength(here, n);
            *out++ = static_cast<uint8_t>(257 - count);
            *out++ = here[0];
            pos += count;
            continue;
        }
        const size_t count = n == 1 ? 1 : LiteralLength(here, n, size - pos);
        *out++ = static_cast<uint8_t>(count - 1);
        std::memcpy(out, here, count);
        out += count;
        pos += count;
    }
    return static_cast<size_t>(out - outStart);
}

// A literal run costs one byte more than it holds and is either a full 125-byte window, the end
// of the input, or followed by a repeat run of at least 2 bytes in 2: at most 4/3 of the input
// plus one byte.
size_t MaxRunLengthSize(size_t size) { return size + size / 2 + 16; }

} // namespace

bool DecodeRunLength(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, uint64_t maxOutput)
{
    RunLengthPlan plan;
    if (!MeasureRunLength(in.data(), in.size(), maxOutput, plan))
        return false;
    std::vector<uint8_t> plain(size_t(plan.outStart[plan.walks]));
    ExpandRunLength(in.data(), in.size(), plain.data(), plan);
    out.swap(plain);
    return true;
}

std::vector<uint8_t> EncodeRunLength(const uint8_t* in, size_t size)
{
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(MaxRunLengthSize(size));
    const size_t written = EncodeRunLengthInto(in, size, buffer.get());
    return std::vector<uint8_t>(buffer.get(), buffer.get() + written);
}

} // namespace chunk
