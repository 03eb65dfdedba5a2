#pragma once

// Base of the information-file tables. `Set` parses one table from the bytes
// at `data`, of which `length` are available up to the end of the file; it
// returns false when the table does not fit those bytes or the fixed tables.
// The base keeps a plain copy of the bytes.
class CBinaryIfoObject {
public:
    CBinaryIfoObject();
    virtual ~CBinaryIfoObject();
    CBinaryIfoObject(const CBinaryIfoObject&) = delete;
    CBinaryIfoObject& operator=(const CBinaryIfoObject&) = delete;

    virtual bool Set(const unsigned char* data, int length);

    const unsigned char* GetData() const { return m_data; }
    int GetLength() const { return m_length; }

private:
    unsigned char* m_data;
    int m_length;
};
