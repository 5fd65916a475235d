#include "container/ChunkRunLength.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

#include "container/ChunkWords.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Input bytes of the run that a control byte starts, the control byte included. Looked up rather
// than computed: a branch on the irregular mix of literal and repeat runs would be mispredicted
// about every other run, and compilers turn the choice between the two lengths into a branch at
// some optimisation levels and not at others (at -O2 the fill pass ran at half the speed).
constexpr std::array<uint8_t, 256> kRunInput = [] {
    std::array<uint8_t, 256> bytes{};
    for (size_t control = 0; control < bytes.size(); ++control)
        bytes[control] = static_cast<uint8_t>(control < 0x80 ? control + 2 : 2);
    return bytes;
}();

// Offset of the run after the one at offset run.
size_t NextRun(const uint8_t* in, size_t run) { return run + kRunInput[in[run]]; }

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

// The measure pass walks twice as many stretches as the fill pass, each walk packed into one
// word (the offset of its next control byte in the low half, the output of its runs in the high
// half), so that one table entry advances both halves with a single addition. A step is then a
// load, a load and an addition: the eight chains of those are what limits the pass.
constexpr size_t kMeasureWalks = 2 * kRunWalks;
// Packed walks keep their offsets in 32 bits.
constexpr uint64_t kMaxPackedInput = (uint64_t(1) << 32) - 2 * kLongestRun;

constexpr std::array<uint64_t, 256> kPackedStep = [] {
    std::array<uint64_t, 256> steps{};
    for (size_t control = 0; control < steps.size(); ++control)
        steps[control] = uint64_t(kRunOutput[control]) << 32 | kRunInput[control];
    return steps;
}();

// Takes each walk up to the first control byte at or beyond its end, or when one walk has reached
// its end, leaves the others within kLongestRun of theirs.
void WalkSideBySide(const uint8_t* in, RunWalk (&walks)[kMeasureWalks], const size_t (&ends)[kMeasureWalks])
{
    static_assert(kMeasureWalks == 8);
    for (;;) {
        // Steps that no walk can take past its end. The output of as many steps fits in the high
        // half, since it is at most kLongestRun per step and the steps cover fewer input bytes.
        size_t steps = std::numeric_limits<size_t>::max();
        for (size_t i = 0; i < kMeasureWalks; ++i) {
            if (walks[i].at >= ends[i])
                return;
            steps = std::min(steps, (ends[i] - walks[i].at - 1) / kLongestRun + 1);
        }
        uint64_t packed[kMeasureWalks];
        for (size_t i = 0; i < kMeasureWalks; ++i)
            packed[i] = walks[i].at;
        // Local copies keep the eight walks in registers.
        uint64_t a = packed[0], b = packed[1], c = packed[2], d = packed[3];
        uint64_t e = packed[4], f = packed[5], g = packed[6], h = packed[7];
        for (; steps != 0; --steps) {
            a += kPackedStep[in[uint32_t(a)]];
            b += kPackedStep[in[uint32_t(b)]];
            c += kPackedStep[in[uint32_t(c)]];
            d += kPackedStep[in[uint32_t(d)]];
            e += kPackedStep[in[uint32_t(e)]];
            f += kPackedStep[in[uint32_t(f)]];
            g += kPackedStep[in[uint32_t(g)]];
            h += kPackedStep[in[uint32_t(h)]];
        }
        packed[0] = a, packed[1] = b, packed[2] = c, packed[3] = d;
        packed[4] = e, packed[5] = f, packed[6] = g, packed[7] = h;
        for (size_t i = 0; i < kMeasureWalks; ++i) {
            walks[i].at = uint32_t(packed[i]);
            walks[i].produced += packed[i] >> 32;
        }
    }
}

// First pass: the output size and the plan of the fill pass, or false when a run reaches past
// the end of the input or the output would exceed maxOutput. A run that reaches past the end
// leaves the walk beyond the input, so one test at the end catches it.
//
// Only the first stretch is known to start on a control byte. The others are walked from their
// first byte as a guess; the true walk, arriving from the stretch before, then follows the
// guess until the two meet, and from there on the guess was right. Every other meeting point
// starts a walk of the fill pass.
bool MeasureRunLength(const uint8_t* in, size_t size, uint64_t maxOutput, RunLengthPlan& plan)
{
    const size_t stretches = size >= kMinSplitInput && size <= kMaxPackedInput ? kMeasureWalks : 1;
    size_t bounds[kMeasureWalks + 1];
    for (size_t i = 0; i < stretches; ++i)
        bounds[i] = size / stretches * i;
    bounds[stretches] = size;

    RunWalk walks[kMeasureWalks];
    for (size_t i = 0; i < stretches; ++i)
        walks[i].at = bounds[i];
    if (stretches == kMeasureWalks)
        WalkSideBySide(in, walks, {bounds[1], bounds[2], bounds[3], bounds[4], bounds[5], bounds[6], bounds[7], bounds[8]});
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
            if (i % (kMeasureWalks / kRunWalks) == 0) {
                plan.inStart[plan.walks] = truth.at;
                plan.outStart[plan.walks] = truth.produced;
                ++plan.walks;
            }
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

#if defined(__GNUC__)
[[gnu::always_inline]]   // called four times in a row in the hot loop; a call would serialise the walks
#endif
inline void FillInBlocks(FillWalk& walk)
{
    const uint8_t* const run = walk.in;
    const size_t control = run[0];
    const size_t count = kRunOutput[control];
    const uint8_t* from = ChooseSource(control, run + 1, kBroadcastRows.row[run[1]]);
    uint8_t* const to = walk.out;
    walk.in = run + kRunInput[control];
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

// The encoder decides every run from one bit per input byte: bit p of the neighbour mask is set
// when byte p equals byte p + 1 (never for the last byte of the input). A repeat run starts on a
// set bit and covers the set bits that follow plus one byte; a literal run starts on a clear bit
// and stops before the next set bit. Either is one count of trailing bits, capped at 125.
//
// A set bit after a clear one starts a stretch of equal bytes, and every such stretch start is
// the start of a run: a literal run stops at the latest there, and a repeat run never covers a
// clear bit. So walks started at stretch starts follow the runs of the walk from the input's
// start exactly, and the input is cut at stretch starts into parts that are encoded side by side,
// for the same reason as the decoder's walks: each run depends on where the one before ended.
constexpr size_t kEncodeWalks = 4;
static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(RunLengthPieces().Pieces())>> == kEncodeWalks);
// Below this the input is encoded in one piece.
constexpr size_t kMinSplitEncode = 4096;

// Bits of a mask load that are known to be in the window: 64 less a shift of up to 7.
constexpr unsigned kNearBits = 56;

// The mask: one bit per input byte, with zero bytes after it for the loads of runs near the end.
constexpr size_t kMaskPadding = 48;

std::unique_ptr<uint8_t[]> BuildNeighbourMask(const uint8_t* in, size_t size)
{
    const size_t bytes = (size + 7) / 8 + kMaskPadding;
    auto mask = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    size_t p = 0;
#if defined(__SSE2__)
    for (; p + 17 <= size; p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p + 1));
        const auto equal = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)));
        mask[p / 8] = static_cast<uint8_t>(equal);
        mask[p / 8 + 1] = static_cast<uint8_t>(equal >> 8);
    }
#else
    for (; p + 9 <= size; p += 8) {
        const uint64_t differ = Load64(in + p) ^ Load64(in + p + 1);
        // High bit of each byte set where the bytes are equal, without borrows between bytes.
        const uint64_t high = kEveryByte << 7;
        const uint64_t equal = ~(((differ & ~high) + ~high) | differ) & high;
        // The eight high bits gathered into one byte, the first input byte lowest.
        mask[p / 8] = static_cast<uint8_t>(((equal >> 7) * 0x0102040810204080) >> 56);
    }
#endif
    std::memset(mask.get() + p / 8, 0, bytes - p / 8);
    for (; p + 1 < size; ++p)
        mask[p / 8] |= static_cast<uint8_t>(uint8_t(in[p] == in[p + 1]) << (p % 8));
    return mask;
}

// The mask bits from bit p on; bits 0 to kNearBits are exact.
uint64_t MaskNear(const uint8_t* mask, size_t p) { return Load64(mask + p / 8) >> (p % 8); }

// Length of the span of bits equal to bit p, from p on, counted up to at least 128.
size_t LongSpan(const uint8_t* mask, size_t p, uint64_t flip)
{
    size_t span = 0;
    for (;;) {
        const size_t length = size_t(std::countr_zero((MaskNear(mask, p + span) ^ flip) | uint64_t(1) << kNearBits));
        span += length;
        if (length < kNearBits || span >= 128)
            return span;
    }
}

struct EncodeWalk {
    size_t pos = 0;         // next input byte
    size_t end = 0;         // where the next walk's first run starts
    uint8_t* out = nullptr; // next output byte
};

// Writes the run that starts at walk.pos. Fast runs have more than kBlockReach input bytes
// after them; they copy their bytes in whole 16-byte blocks, writing up to 15 bytes past the run,
// which the next run overwrites. No branch depends on the kind of run, which follows no pattern.
constexpr size_t kBlockReach = (kMaxEncodedRun + kBlock - 1) / kBlock * kBlock;

template <bool kFast>
#if defined(__GNUC__)
[[gnu::always_inline]]   // called four times in a row in the hot loop; a call would serialise the walks
#endif
inline void EncodeRun(const uint8_t* in, size_t size, const uint8_t* mask, EncodeWalk& walk)
{
    const size_t pos = walk.pos;
    const uint64_t near = MaskNear(mask, pos);
    // After flipping the bits of a repeat run, both kinds end at the first set bit.
    const uint64_t repeat = near & 1;
    const uint64_t flip = 0 - repeat;
    size_t span = size_t(std::countr_zero((near ^ flip) | uint64_t(1) << kNearBits));
    if (span == kNearBits) [[unlikely]]
        span = LongSpan(mask, pos, flip);
    const size_t room = kFast ? kMaxEncodedRun : std::min(kMaxEncodedRun, size - pos);
    const size_t count = std::min(room, span + size_t(repeat));
    // Control byte count - 1 for a literal run, its negation (257 - count) for a repeat run.
    const size_t countLess = count - 1;
    uint8_t* const out = walk.out;
    out[0] = static_cast<uint8_t>((countLess ^ flip) + repeat);
    // Bytes stored after the control byte: the repeated byte is the first one a literal stores.
    const size_t stored = count - (countLess & flip);
    const uint8_t* const from = in + pos;
    if constexpr (kFast) {
        std::memcpy(out + 1, from, kBlock);
        if (stored > kBlock) [[unlikely]]
            for (size_t done = kBlock; done < stored; done += kBlock)
                std::memcpy(out + 1 + done, from + done, kBlock);
    } else {
        std::memcpy(out + 1, from, stored);
    }
    walk.out = out + 1 + stored;
    walk.pos = pos + count;
}

// Takes the walks side by side while each has room for fast runs before its end.
void EncodeSideBySide(const uint8_t* in, size_t size, const uint8_t* mask, EncodeWalk (&walks)[kEncodeWalks])
{
    static_assert(kEncodeWalks == 4);
    const size_t fastEnd = size > kBlockReach ? size - kBlockReach : 0;
    for (;;) {
        // Runs that no walk can take past its end: each covers at most kMaxEncodedRun bytes.
        size_t steps = std::numeric_limits<size_t>::max();
        for (const EncodeWalk& walk : walks) {
            const size_t end = std::min(walk.end, fastEnd);
            steps = std::min(steps, walk.pos < end ? (end - walk.pos) / kMaxEncodedRun : 0);
        }
        if (steps == 0)
            return;
        EncodeWalk a = walks[0], b = walks[1], c = walks[2], d = walks[3];
        for (; steps != 0; --steps) {
            EncodeRun<true>(in, size, mask, a);
            EncodeRun<true>(in, size, mask, b);
            EncodeRun<true>(in, size, mask, c);
            EncodeRun<true>(in, size, mask, d);
        }
        walks[0] = a, walks[1] = b, walks[2] = c, walks[3] = d;
    }
}

void FinishWalk(const uint8_t* in, size_t size, const uint8_t* mask, EncodeWalk& walk)
{
    const size_t fastEnd = std::min(walk.end, size > kBlockReach ? size - kBlockReach : 0);
    while (walk.pos < fastEnd)
        EncodeRun<true>(in, size, mask, walk);
    while (walk.pos < walk.end)
        EncodeRun<false>(in, size, mask, walk);
}

// Set bits of word, without the library's call on processors that may lack an instruction for it.
size_t CountBits(uint64_t word)
{
    word -= (word >> 1) & 0x5555555555555555;
    word = (word & 0x3333333333333333) + ((word >> 2) & 0x3333333333333333);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return size_t((word * kEveryByte) >> 56);
}

// Starts of the parts, each but the first at a stretch start, with about as many stretches in
// each part (the encoder's work is mostly per run, and a stretch makes one or two runs); entry
// [kEncodeWalks] is the end. Parts may be empty.
void SplitAtStretchStarts(const uint8_t* mask, size_t size, size_t (&starts)[kEncodeWalks + 1])
{
    const size_t words = (size + 63) / 64;
    auto stretchStarts = [mask](size_t word, uint64_t& carry) {
        const uint64_t bits = Load64(mask + 8 * word);
        const uint64_t starts = bits & ~(bits << 1 | carry);
        carry = bits >> 63;
        return starts;
    };
    size_t total = 0;
    uint64_t carry = 0;
    for (size_t word = 0; word < words; ++word)
        total += CountBits(stretchStarts(word, carry));

    starts[0] = 0;
    size_t part = 1;
    size_t seen = 0;
    carry = 0;
    for (size_t word = 0; word < words && part < kEncodeWalks; ++word) {
        const uint64_t bits = stretchStarts(word, carry);
        seen += CountBits(bits);
        while (part < kEncodeWalks && bits != 0 && seen * kEncodeWalks > total * part) {
            const size_t start = 64 * word + size_t(std::countr_zero(bits));
            starts[part] = std::max(start, starts[part - 1]);
            ++part;
        }
    }
    for (; part <= kEncodeWalks; ++part)
        starts[part] = size;
}

// Output room for the runs of size input bytes. A literal run costs one byte more than it holds
// and is either a full 125-byte window, the end of the input or followed by a repeat run of at
// least 2 bytes in 2: at most 4/3 of the input plus one byte. Fast runs write up to 15 bytes
// past their end.
size_t MaxRunLengthSize(size_t size) { return size + size / 2 + 32; }

} // namespace

bool DecodeRunLength(const ChunkBytes& in, ChunkBytes& out, uint64_t maxOutput)
{
    RunLengthPlan plan;
    if (!MeasureRunLength(in.data(), in.size(), maxOutput, plan))
        return false;
    ChunkBytes plain(size_t(plan.outStart[plan.walks]));
    ExpandRunLength(in.data(), in.size(), plain.data(), plan);
    out.swap(plain);
    return true;
}

RunLengthPieces EncodeRunLengthPieces(const uint8_t* in, size_t size)
{
    const std::unique_ptr<uint8_t[]> mask = BuildNeighbourMask(in, size);
    size_t starts[kEncodeWalks + 1] = {};
    if (size >= kMinSplitEncode)
        SplitAtStretchStarts(mask.get(), size, starts);
    else
        std::fill(std::begin(starts) + 1, std::end(starts), size);

    // Each part is written into room of its own.
    size_t room = 0;
    for (size_t i = 0; i < kEncodeWalks; ++i)
        room += MaxRunLengthSize(starts[i + 1] - starts[i]);
    RunLengthPieces pieces;
    pieces.m_buffer = std::make_unique_for_overwrite<uint8_t[]>(room);
    EncodeWalk walks[kEncodeWalks];
    for (size_t i = 0, at = 0; i < kEncodeWalks; ++i) {
        walks[i] = EncodeWalk{starts[i], starts[i + 1], pieces.m_buffer.get() + at};
        at += MaxRunLengthSize(starts[i + 1] - starts[i]);
    }
    EncodeSideBySide(in, size, mask.get(), walks);
    for (size_t i = 0, at = 0; i < kEncodeWalks; ++i) {
        uint8_t* const begin = pieces.m_buffer.get() + at;
        FinishWalk(in, size, mask.get(), walks[i]);
        pieces.m_pieces[i] = std::span<const uint8_t>(begin, size_t(walks[i].out - begin));
        pieces.m_size += pieces.m_pieces[i].size();
        at += MaxRunLengthSize(starts[i + 1] - starts[i]);
    }
    return pieces;
}

ChunkBytes EncodeRunLength(const uint8_t* in, size_t size)
{
    const RunLengthPieces pieces = EncodeRunLengthPieces(in, size);
    ChunkBytes encoded;
    encoded.reserve(pieces.Size());
    for (const std::span<const uint8_t> piece : pieces.Pieces())
        encoded.insert(encoded.end(), piece.begin(), piece.end());
    return encoded;
}

} // namespace chunk
