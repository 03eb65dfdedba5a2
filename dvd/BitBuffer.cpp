/*
 * Turns values into single bytes that first use up the offset, then fill the window and are
 * dropped after that. A write returns whether room is left, so false also follows a last byte that
 * just fitted. Until InitializeBuffer has run, all output is dropped.
 */
#include "dvd/BitBuffer.h"

CBitBuffer::CBitBuffer()
    : out(0), bufferLeft(0), offsetLeft(0), written(0)
{
}

void CBitBuffer::InitializeBuffer(unsigned char* buffer, int offset, int size)
{
    out = buffer;
    offsetLeft = offset;
    bufferLeft = size;
    written = 0;
}

void CBitBuffer::EmitByte(int value)
{
    if (offsetLeft > 0) {
        --offsetLeft;
        return;
    }
    if (bufferLeft > 0) {
        *out++ = static_cast<unsigned char>(value);
        --bufferLeft;
        ++written;
    }
}

bool CBitBuffer::WriteAlignedChars(const char* bytes, int count)
{
    return WriteBinaryBuffer(reinterpret_cast<const unsigned char*>(bytes), count);
}

bool CBitBuffer::WriteBinaryBuffer(const unsigned char* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        EmitByte(bytes[i]);
    return bufferLeft > 0;
}

bool CBitBuffer::WriteAlignedZeroBuffer(int count)
{
    for (int i = 0; i < count && !IsFull(); ++i)
        EmitByte(0);
    return bufferLeft > 0;
}

bool CBitBuffer::Write8BitValue(int value)
{
    EmitByte(value);
    return bufferLeft > 0;
}

bool CBitBuffer::Write16BitValueMotorola(int value)
{
    // The cast in EmitByte keeps only the low eight bits, so no mask is needed.
    EmitByte(value >> 8);
    EmitByte(value);
    return bufferLeft > 0;
}

bool CBitBuffer::Write32BitValueMotorola(unsigned value)
{
    // The direct store needs all four bytes inside the window; at an edge EmitByte splits the
    // value, so with two bytes left only the upper two are stored.
    if (offsetLeft == 0 && bufferLeft >= 4) {
        out[0] = static_cast<unsigned char>(value >> 24);
        out[1] = static_cast<unsigned char>(value >> 16);
        out[2] = static_cast<unsigned char>(value >> 8);
        out[3] = static_cast<unsigned char>(value);
        out += 4;
        bufferLeft -= 4;
        written += 4;
        return bufferLeft > 0;
    }
    EmitByte(value >> 24);
    EmitByte(value >> 16);
    EmitByte(value >> 8);
    EmitByte(value);
    return bufferLeft > 0;
}

bool CBitBuffer::WriteVersionAndFlags(int version, int flags)
{
    EmitByte(version);
    EmitByte(flags >> 16);
    EmitByte(flags >> 8);
    EmitByte(flags);
    return bufferLeft > 0;
}

bool CBitBuffer::Write4BytesDescriptorLength(int n)
{
    // Seven bits per byte, with the top bit set on all but the last: 300 becomes 80 80 82 2C.
    EmitByte((n >> 21) | 0x80);
    EmitByte(((n >> 14) & 0x7F) | 0x80);
    EmitByte(((n >> 7) & 0x7F) | 0x80);
    EmitByte(n & 0x7F);
    return bufferLeft > 0;
}
