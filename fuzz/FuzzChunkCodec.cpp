// The chunk codec. Built with CORVANE_FUZZ_ENCODING = 1, 2 or 3, the whole input is a chunk in
// that encoding, and also plain data that is encoded and decoded again. Built without it, the
// first byte is the encoding byte, any of the 256, and the rest is the chunk.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ReferenceDecoders.h"
#include "container/ChunkCodec.h"
#include "container/ChunkRepeat.h"
#include "container/ChunkRunLength.h"

namespace {

using fuzz::Bytes;
using fuzz::Hex;

std::string Case(uint8_t encoding, const Bytes& input)
{
    return "encoding " + std::to_string(encoding) + ", input " + Hex(input);
}

// DecodeChunk agrees with the plain decoder, and a failure leaves the chunk as it was.
void CheckDecode(uint8_t encoding, const Bytes& input)
{
    Bytes expected;
    const bool expectedOk = fuzz::ReferenceDecodeChunk(encoding, input, expected);
    tag_DATCHUNK chunk{encoding, input};
    const bool ok = DecodeChunk(chunk);
    FUZZ_CHECK(ok == expectedOk, Case(encoding, input) + "\nDecodeChunk gave " + std::to_string(ok) +
                                     ", the plain decoder " + std::to_string(expectedOk));
    FUZZ_CHECK(chunk.encoding == encoding, Case(encoding, input));
    if (ok)
        FUZZ_CHECK(chunk.data == expected, Case(encoding, input) + "\ndecoded as " + fuzz::Mismatch(expected, chunk.data));
    else
        FUZZ_CHECK(chunk.data == input, Case(encoding, input) + "\na failed decode changed the chunk to " +
                                            Hex(chunk.data));
}

// The run-length stream the encoder writes: runs of at most 125 bytes, and two equal neighbours
// never inside a literal run (they always start a repeat run).
void CheckRunLengthStream(const Bytes& stream, const Bytes& plain)
{
    size_t pos = 0;
    while (pos < stream.size()) {
        const uint8_t control = stream[pos];
        if (control < 0x80) {
            FUZZ_CHECK(control <= 124, "a literal run of " + std::to_string(control + 1) + " bytes at " +
                                           std::to_string(pos) + "\nplain " + Hex(plain));
            FUZZ_CHECK(pos + 1 + control < stream.size(), "a literal run past the end\nplain " + Hex(plain));
            for (size_t i = pos + 1; i < pos + 1 + control; ++i)
                FUZZ_CHECK(stream[i] != stream[i + 1], "two equal bytes inside a literal run at " +
                                                           std::to_string(i) + "\nplain " + Hex(plain));
            pos += 2 + control;
        } else {
            FUZZ_CHECK(control >= 0x84, "a repeat run of " + std::to_string(257 - control) + " bytes at " +
                                            std::to_string(pos) + "\nplain " + Hex(plain));
            pos += 2;
        }
    }
}

// The run-length stage writes exactly the bytes of the first encoder, whose output is the format.
void CheckSameAsFirstEncoder(uint8_t encoding, const Bytes& plain, const Bytes& encoded)
{
    const Bytes stage = encoding == 2 ? Bytes(chunk::EncodeRepeat(plain.data(), plain.size())) : plain;
    const Bytes expected = chunk::EncodeRunLengthReference(stage.data(), stage.size());
    FUZZ_CHECK(encoded == expected, Case(encoding, plain) + "\nthe first encoder writes " +
                                        fuzz::Mismatch(expected, encoded));
}

// Encoding then decoding gives the input back, the encoded block has exactly its size, and the
// plain decoder reads the encoded bytes the same way.
void CheckRoundTrip(uint8_t encoding, const Bytes& plain)
{
    tag_DATCHUNK chunk{encoding, plain};
    FUZZ_CHECK(EncodeChunk(chunk), Case(encoding, plain));
    FUZZ_CHECK(chunk.encoding == encoding, Case(encoding, plain));
    FUZZ_CHECK(chunk.data.capacity() == chunk.data.size(),
               Case(encoding, plain) + "\nencoded block of " + std::to_string(chunk.data.capacity()) +
                   " bytes for " + std::to_string(chunk.data.size()));
    if (encoding == 1 || encoding == 2) {
        CheckRunLengthStream(chunk.data, plain);
        CheckSameAsFirstEncoder(encoding, plain, chunk.data);
    }
    const Bytes encoded = chunk.data;
    Bytes reference;
    FUZZ_CHECK(fuzz::ReferenceDecodeChunk(encoding, encoded, reference) && reference == plain,
               Case(encoding, plain) + "\nencoded " + Hex(encoded) + "\nthe plain decoder reads it as " +
                   fuzz::Mismatch(plain, reference));
    FUZZ_CHECK(DecodeChunk(chunk), Case(encoding, plain) + "\nencoded " + Hex(encoded));
    FUZZ_CHECK(chunk.data == plain, Case(encoding, plain) + "\nencoded " + Hex(encoded) + "\ndecoded as " +
                                        fuzz::Mismatch(plain, chunk.data));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::CFuzzMessages::Install();
#ifdef CORVANE_FUZZ_ENCODING
    const uint8_t encoding = CORVANE_FUZZ_ENCODING;
    const Bytes input(data, data + size);
    CheckDecode(encoding, input);
    // The repeat stage's encoder compares every byte with the 32 before it, which the fuzzer's
    // comparison tracing makes slow; its window is small, so a prefix shows all it does.
    const size_t encoded = encoding == 2 ? std::min<size_t>(size, 1024) : size;
    CheckRoundTrip(encoding, Bytes(data, data + encoded));
#else
    if (size == 0)
        return 0;
    const uint8_t encoding = data[0];
    CheckDecode(encoding, Bytes(data + 1, data + size));
    if (encoding >= 1 && encoding <= 3) {
        CheckRoundTrip(encoding, Bytes(data + 1, data + std::min<size_t>(size, 1025)));
    } else {
        tag_DATCHUNK chunk{encoding, Bytes(data + 1, data + size)};
        FUZZ_CHECK(!EncodeChunk(chunk) && chunk.data == Bytes(data + 1, data + size),
                   "EncodeChunk took encoding " + std::to_string(encoding));
    }
#endif
    return 0;
}
