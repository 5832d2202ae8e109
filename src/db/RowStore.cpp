#include "db/RowStore.h"

#include <algorithm>
#include <cstring>

void RowStore::clear() {
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_chunks.clear();
    m_chunkSize = 0;
    m_used = 0;
    m_reserved = 0;
}

void RowStore::rewind() {
    m_rows.clear();
    if (m_chunks.size() > 1) {
        m_chunks.front() = std::move(m_chunks.back());
        m_chunks.resize(1);
    }
    m_used = 0;
    m_reserved = m_chunks.empty() ? 0 : m_chunkSize;
}

const char* RowStore::store(const char* data, size_t size) {
    if (m_used + size > m_chunkSize) {
        // Chunks start small, since most results are a row or two (every lookup opens one), and
        // double up to a megabyte for the large exports. They are never zero-filled.
        m_chunkSize = std::max(size, std::min(kMaxChunk, std::max(kMinChunk, m_chunkSize * 2)));
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(m_chunkSize));
        m_used = 0;
        m_reserved += m_chunkSize;
    }
    char* at = m_chunks.back().get() + m_used;
    std::memcpy(at, data, size);
    m_used += size;
    return at;
}
