#pragma once

#include <ibase.h>

#include <QByteArray>
#include <cstdint>

// A column value as the layer holds it. Text and blob contents stay in the connection's code
// page (bytes) until somebody reads them as text.
struct Value {
    enum Kind : std::uint8_t { Null, Int, Double, Text, Date, Time, Timestamp, BlobId, BlobText };
    Kind kind = Null;
    std::int64_t i = 0;  // Int (scaled by `scale`); Date, Time; Timestamp (date << 32 | time)
    std::int8_t scale = 0;
    double d = 0;
    ISC_QUAD blob{};
    QByteArray bytes;  // Text, BlobText
};
