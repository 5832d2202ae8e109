#pragma once

// The encoding of a row in the row store.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/Value.h"

class Statement;

namespace rowcodec {
// Appends the current output buffers of a statement as one encoded row.
void encodeFetched(const Statement& statement, std::vector<char>& out);
void encodeValues(const std::vector<Value>& values, std::vector<char>& out);
// Offsets of each column's tag within an encoded row.
void offsets(const char* row, int columns, std::vector<std::uint32_t>& out);
Value decode(const char* at);
// The bytes of a text value stored at `at`; false for any other kind.
bool isText(const char* at, const char** data, std::uint32_t* size);
size_t encodedSize(const char* at);
}  // namespace rowcodec
