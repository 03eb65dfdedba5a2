/*
 * Holds cover bitmaps by address and drops the least recently used once their estimated size
 * passes the limit. Decoded images wait in a locked queue until TakeDeliveries makes bitmaps of
 * them. The lock guards that queue only, so the entries, index and byte total must stay on one
 * thread.
 */
#include "Controls/CoverCache.h"

#include <algorithm>

CoverCache::CoverCache(std::size_t limitBytes)
    : m_limit(limitBytes)
{
}

void CoverCache::Deliver(const std::string& url, wxImage& image)
{
    // wxImage counts its references without atomics: every copy and release
    // of this picture happens under the lock or on the main thread.
    std::lock_guard<std::mutex> lock(m_deliveryLock);
    m_delivered.emplace_back(url, image);
    // Lets go of the caller's reference while the lock is still held.
    image = wxImage();
}

std::vector<std::string> CoverCache::TakeDeliveries(double scale)
{
    std::vector<std::pair<std::string, wxImage>> delivered;
    {
        std::lock_guard<std::mutex> lock(m_deliveryLock);
        // Emptying the queue by swap keeps the slow bitmap conversion outside the lock.
        delivered.swap(m_delivered);
    }
    std::vector<std::string> urls;
    urls.reserve(delivered.size());
    for (const auto& [url, image] : delivered) {
        // Four bytes a pixel: a 100 by 150 cover counts as 60000.
        const std::size_t bytes = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 4;
        Insert(url, wxBitmap(image, wxBITMAP_SCREEN_DEPTH, scale), bytes);
        urls.push_back(url);
    }
    Prune();
    return urls;
}

const wxBitmap* CoverCache::Find(const std::string& url)
{
    const auto found = m_index.find(url);
    if (found == m_index.end())
        return nullptr;
    // Splicing keeps iterators valid, so the index needs no update.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return &found->second->bitmap;
}

// Also true for covers still queued, for which Find returns null.
bool CoverCache::Has(const std::string& url)
{
    if (m_index.count(url) != 0)
        return true;
    std::lock_guard<std::mutex> lock(m_deliveryLock);
    return std::any_of(m_delivered.begin(), m_delivered.end(),
                       [&](const std::pair<std::string, wxImage>& entry) { return entry.first == url; });
}

void CoverCache::SetLimit(std::size_t bytes)
{
    m_limit = bytes;
    Prune();
}

void CoverCache::Insert(const std::string& url, const wxBitmap& bitmap, std::size_t bytes)
{
    const auto found = m_index.find(url);
    if (found != m_index.end()) {
        m_bytes -= found->second->bytes;
        m_entries.erase(found->second);
        m_index.erase(found);
    }
    m_entries.push_front(Entry{url, bitmap, bytes});
    m_index[url] = m_entries.begin();
    m_bytes += bytes;
}

void CoverCache::Prune()
{
    // The newest cover stays even when it alone exceeds the limit.
    while (m_bytes > m_limit && m_entries.size() > 1) {
        const Entry& oldest = m_entries.back();
        m_bytes -= oldest.bytes;
        // The index entry goes first, because oldest refers into the list node.
        m_index.erase(oldest.url);
        m_entries.pop_back();
    }
}
