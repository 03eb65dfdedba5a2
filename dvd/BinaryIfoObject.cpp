/*
 * Owns one heap copy of a table's bytes, replaced as a whole by each Set and freed with the
 * object.
 */
#include "dvd/BinaryIfoObject.h"

#include <cstring>
#include <new>

CBinaryIfoObject::CBinaryIfoObject() : m_data(nullptr), m_length(0) {}

CBinaryIfoObject::~CBinaryIfoObject() { delete[] m_data; }

bool CBinaryIfoObject::Set(const unsigned char* data, int length)
{
    delete[] m_data;
    m_data = nullptr;
    m_length = 0;
    // Empty input succeeds and leaves no copy; null data with a non-zero length fails.
    if (!data || length <= 0)
        return length == 0;
    m_data = new (std::nothrow) unsigned char[(size_t)length];
    if (!m_data)
        return false;
    memcpy(m_data, data, (size_t)length);
    m_length = length;
    return true;
}
