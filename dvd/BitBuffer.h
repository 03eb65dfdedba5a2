#pragma once

// Big-endian byte writer into a caller's window. The first
// `offset` output bytes are dropped, then up to `size` bytes are stored;
// anything after that is counted and dropped, so a writer can always run to
// its end and the window still receives exactly its bytes.
class CBitBuffer {
public:
    CBitBuffer();

    void InitializeBuffer(unsigned char* buffer, int offset, int size);

    bool WriteAlignedChars(const char* bytes, int count);
    bool WriteBinaryBuffer(const unsigned char* bytes, int count);
    bool WriteAlignedZeroBuffer(int count);
    bool Write8BitValue(int value);
    bool Write16BitValueMotorola(int value);
    bool Write32BitValueMotorola(unsigned value);
    bool WriteVersionAndFlags(int version, int flags);
    // The four-byte form of an MPEG-4 descriptor length (up to 2^28 - 1).
    bool Write4BytesDescriptorLength(int n);

    int GetOffsetLeft() const { return offsetLeft; }
    int GetBufferLeft() const { return bufferLeft; }
    int GetWritten() const { return written; }
    void ReduceOffset(int n) { offsetLeft -= n; }
    // True once the window is complete: further output is only dropped.
    bool IsFull() const { return offsetLeft <= 0 && bufferLeft <= 0; }

private:
    void EmitByte(int value);

    unsigned char* out;
    int bufferLeft;
    int offsetLeft;
    int written;
};
