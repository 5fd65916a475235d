#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/LittleEndian.h"

// A cursor over untrusted bytes. Every read checks the remaining length first and reports a
// short buffer as false without moving, so a parser can stop at the first thing that does not fit.
class CByteReader {
public:
    CByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    const uint8_t* Current() const { return m_data + m_pos; }

    bool Has(uint64_t count) const { return count <= Remaining(); }

    bool Skip(uint64_t count)
    {
        if (!Has(count))
            return false;
        m_pos += static_cast<size_t>(count);
        return true;
    }

    // The byte at the cursor without moving.
    bool Peek(uint8_t& value) const
    {
        if (!Has(1))
            return false;
        value = m_data[m_pos];
        return true;
    }

    bool ReadU8(uint8_t& value)
    {
        if (!Peek(value))
            return false;
        ++m_pos;
        return true;
    }

    bool ReadU32(uint32_t& value)
    {
        if (!Has(4))
            return false;
        value = ::ReadU32(m_data + m_pos);
        m_pos += 4;
        return true;
    }

    // A zero-terminated text; the cursor moves past the terminator. False when no terminator
    // lies before the end.
    bool ReadTerminated(const char*& text, size_t& length)
    {
        if (Remaining() == 0)
            return false;
        const void* zero = std::memchr(m_data + m_pos, 0, Remaining());
        if (!zero)
            return false;
        text = reinterpret_cast<const char*>(m_data + m_pos);
        length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (m_data + m_pos));
        m_pos += length + 1;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
