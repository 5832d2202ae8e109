#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Fetched rows kept compactly: each row is a run of bytes in large chunks, one tag byte per
// column then the value at its actual length, so 200,000 wide rows stay small and no row costs a
// heap allocation of its own.
class RowStore {
  public:
    void clear();
    // Forgets every row but keeps the last chunk for the rows to come: a walk that holds one row
    // at a time writes each over the one before instead of growing.
    void rewind();
    int count() const { return static_cast<int>(m_rows.size()); }
    const char* row(int index) const { return m_rows[static_cast<size_t>(index)]; }
    // Copies an encoded row into the arena; returns its address.
    const char* store(const char* data, size_t size);
    void append(const char* data, size_t size) { m_rows.push_back(store(data, size)); }
    void replace(int index, const char* data, size_t size) {
        m_rows[static_cast<size_t>(index)] = store(data, size);
    }
    void erase(int index) { m_rows.erase(m_rows.begin() + index); }
    // Bytes held in chunks, used or not.
    size_t reservedBytes() const { return m_reserved; }

  private:
    static constexpr size_t kMinChunk = 4 << 10;
    static constexpr size_t kMaxChunk = 1 << 20;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_chunkSize = 0;
    size_t m_used = 0;
    size_t m_reserved = 0;
    std::vector<const char*> m_rows;
};
