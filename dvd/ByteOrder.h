#pragma once

// Reading multi-byte fields from raw bytes. The DVD-Video structures are
// big-endian, the zip structures and the navigation file little-endian.
namespace DVDBytes {

inline unsigned int BE16(const unsigned char* p) { return (unsigned int)((p[0] << 8) | p[1]); }
inline unsigned int BE32(const unsigned char* p)
{
    return ((unsigned int)p[0] << 24) | ((unsigned int)p[1] << 16) | ((unsigned int)p[2] << 8) | p[3];
}
inline unsigned int LE16(const unsigned char* p) { return (unsigned int)(p[0] | (p[1] << 8)); }
inline unsigned int LE32(const unsigned char* p)
{
    return (unsigned int)p[0] | ((unsigned int)p[1] << 8) | ((unsigned int)p[2] << 16) | ((unsigned int)p[3] << 24);
}
inline unsigned long long LE64(const unsigned char* p)
{
    return (unsigned long long)LE32(p) | ((unsigned long long)LE32(p + 4) << 32);
}

} // namespace DVDBytes
