#pragma once

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The cover pictures of a list, by picture address. Pictures are decoded on
// library threads and handed over as images; the main thread makes bitmaps
// of them (wxGTK makes bitmaps on the main thread only) and keeps them
// within a memory limit, dropping the least recently drawn first, so that
// scrolling through a long list does not grow the process without end.
class CoverCache
{
public:
    explicit CoverCache(std::size_t limitBytes);

    // Any thread. Takes the image over: the caller's reference is released
    // under the lock, so no thread but the main thread touches it afterwards.
    void Deliver(const std::string& url, wxImage& image);

    // Main thread. Makes bitmaps of the delivered images at the scale
    // factor; returns the addresses that got one.
    std::vector<std::string> TakeDeliveries(double scale);
    // The cover of the address, now counted as the most recently used; null
    // when none is kept.
    const wxBitmap* Find(const std::string& url);
    // Whether a cover of the address is kept or waits to be made.
    bool Has(const std::string& url);

    void SetLimit(std::size_t bytes);
    std::size_t Limit() const { return m_limit; }
    std::size_t Bytes() const { return m_bytes; }
    std::size_t Count() const { return m_entries.size(); }

private:
    struct Entry
    {
        std::string url;
        wxBitmap bitmap;
        std::size_t bytes;
    };

    void Insert(const std::string& url, const wxBitmap& bitmap, std::size_t bytes);
    void Prune();

    std::mutex m_deliveryLock;
    std::vector<std::pair<std::string, wxImage>> m_delivered; // guarded by m_deliveryLock

    // Main thread only: most recently used first.
    std::list<Entry> m_entries;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
    std::size_t m_bytes = 0;
    std::size_t m_limit;
};
