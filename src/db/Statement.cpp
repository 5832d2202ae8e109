/*
 * Wraps the Firebird DSQL calls for one statement handle and for blob transfer. prepare must run
 * before execute, executeSingleton or fetch: it allocates the handle once, describes the output
 * columns into one owned buffer and describes the input parameters. It also reads the statement
 * type, which decides whether execute opens a cursor. fetch then refills the same column buffers
 * row by row until the end of data. readBlob and writeBlob move blob contents in segments inside a
 * transaction.
 */
#include "db/Statement.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "db/Connection.h"
#include "db/FbClient.h"
#include "db/Transaction.h"
#include "text/Cp1252.h"

// Always allocates at least one variable, so a count of 0 still gives a usable XSQLDA. calloc
// zeroes it, sqln records how many variables the server may fill, and an allocation failure throws
// bad_alloc.
SqldaPtr allocateSqlda(int count) {
    const int n = count < 1 ? 1 : count;
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (!p) {
        throw std::bad_alloc();
    }
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<ISC_SHORT>(n);
    return SqldaPtr(p);
}

Statement::~Statement() {
    drop();
}

// The server call is made only while the client library is loaded, and its status is ignored since
// this is noexcept. The fields are reset in every case, so a later prepare allocates a fresh
// handle.
void Statement::drop() noexcept {
    if (m_handle != 0 && FbClient::isLoaded()) {
        ISC_STATUS_ARRAY status{};
        FbClient::get().dsql_free_statement(status, &m_handle, DSQL_drop);
    }
    m_handle = 0;
    m_prepared = false;
    m_cursorOpen = false;
}

// Closes only a cursor this object opened, keeping the handle and its preparation for the next
// execute.
void Statement::closeCursor() noexcept {
    if (m_cursorOpen && m_handle != 0) {
        ISC_STATUS_ARRAY status{};
        // After a real commit the server has already closed it; that error means nothing here.
        FbClient::get().dsql_free_statement(status, &m_handle, DSQL_close);
    }
    m_cursorOpen = false;
}

// m_prepared is cleared before any server call, so a failing check leaves the statement
// unprepared. An existing handle is reused rather than allocated again.
void Statement::prepare(Transaction& tr, const QString& text, const QString& shown) {
    const FbClient& fb = FbClient::get();
    closeCursor();
    m_prepared = false;
    m_shown = shown;
    ISC_STATUS_ARRAY status{};
    if (m_handle == 0) {
        fb.dsql_allocate_statement(status, m_connection.handle(), &m_handle);
        checkStatus(status, m_connection, shown);
    }
    // Room for 20 columns at first; a wider select is described again into a larger XSQLDA below.
    m_out = allocateSqlda(20);
    // Statement text travels in the connection's code page like every other text.
    const QByteArray sql = cp1252::encode(text);
    const auto dialect = static_cast<unsigned short>(m_connection.dialect());
    fb.dsql_prepare(status, tr.handle(), &m_handle, 0, sql.constData(), dialect, m_out.get());
    checkStatus(status, m_connection, shown);
    if (m_out->sqld > m_out->sqln) {
        // sqlda is too small for all columns: reallocate and describe again.
        m_out = allocateSqlda(m_out->sqld);
        fb.dsql_describe(status, &m_handle, 1, m_out.get());
        checkStatus(status, m_connection, shown);
    }

    // Output buffers: one block for every column's data and indicator, aligned to 8 bytes.
    size_t size = 0;
    // Rounds up to a multiple of 8: 12 becomes 16, and 16 stays 16.
    auto align = [](size_t n) { return (n + 7) & ~size_t(7); };
    for (int i = 0; i < m_out->sqld; ++i) {
        const XSQLVAR& v = m_out->sqlvar[i];
        size_t len = v.sqllen;
        // VARCHAR data starts with a 2-byte length, so its slot is sqllen + 2.
        if ((v.sqltype & ~1) == SQL_VARYING) {
            len += 2;
        }
        // Must match the offset walk below. For a VARCHAR(10) then an INTEGER: the first takes
        // align(0+12)=16 plus 8 for the indicator, giving 24; the second takes align(24+4)=32 plus
        // 8, giving 40.
        size = align(size + len) + align(sizeof(ISC_SHORT));
    }
    // The buffer is not resized again until the next prepare, so the sqldata and sqlind pointers
    // set below stay valid across fetches.
    m_outBuffer.assign(size + 8, 0);
    size_t offset = 0;
    for (int i = 0; i < m_out->sqld; ++i) {
        XSQLVAR& v = m_out->sqlvar[i];
        size_t len = v.sqllen;
        if ((v.sqltype & ~1) == SQL_VARYING) {
            len += 2;
        }
        v.sqldata = m_outBuffer.data() + offset;
        offset = align(offset + len);
        v.sqlind = reinterpret_cast<ISC_SHORT*>(m_outBuffer.data() + offset);
        offset += align(sizeof(ISC_SHORT));
        // Every column gets an indicator: a nullable column without one makes fetch fail.
        v.sqltype = static_cast<ISC_SHORT>(v.sqltype | 1);
    }

    // Parameters are described the same way, starting with room for 10.
    m_in = allocateSqlda(10);
    fb.dsql_describe_bind(status, &m_handle, 1, m_in.get());
    checkStatus(status, m_connection, shown);
    if (m_in->sqld > m_in->sqln) {
        m_in = allocateSqlda(m_in->sqld);
        fb.dsql_describe_bind(status, &m_handle, 1, m_in.get());
        checkStatus(status, m_connection, shown);
    }
    // A copy of the parameter descriptions taken before any binding changes the XSQLVARs in m_in.
    m_describedIn.assign(m_in->sqlvar, m_in->sqlvar + m_in->sqld);

    const char items[] = {isc_info_sql_stmt_type};
    char info[16] = {};
    fb.dsql_sql_info(status, &m_handle, sizeof items, items, sizeof info, info);
    checkStatus(status, m_connection, shown);
    m_type = 0;
    // The reply is the item code, then a two-byte little-endian length, then the value with its
    // low byte first. Bytes 4,0 followed by 1,0,0,0 give m_type 1. Without that item m_type stays
    // 0, which isSelect treats as not a select.
    if (info[0] == isc_info_sql_stmt_type) {
        const int len =
            static_cast<unsigned char>(info[1]) | (static_cast<unsigned char>(info[2]) << 8);
        for (int i = len - 1; i >= 0; --i) {
            m_type = (m_type << 8) | static_cast<unsigned char>(info[3 + i]);
        }
    }
    m_prepared = true;
}

// Passes no input descriptor when there are no parameters. A select leaves its cursor open for
// fetch; any other statement is noted on the transaction as a write.
void Statement::execute(Transaction& tr) {
    ISC_STATUS_ARRAY status{};
    closeCursor();
    const auto dialect = static_cast<unsigned short>(m_connection.dialect());
    FbClient::get().dsql_execute(status, tr.handle(), &m_handle, dialect,
                                 m_in->sqld > 0 ? m_in.get() : nullptr);
    checkStatus(status, m_connection, m_shown);
    m_cursorOpen = isSelect();
    if (!m_cursorOpen) {
        tr.noteWrite();
    }
}

// The row lands directly in the column buffers. No cursor is marked open and the transaction is
// not told of a write. Return code 100, or an isc_stream_eof status, means there was no row.
bool Statement::executeSingleton(Transaction& tr) {
    ISC_STATUS_ARRAY status{};
    closeCursor();
    const auto dialect = static_cast<unsigned short>(m_connection.dialect());
    const ISC_STATUS rc =
        FbClient::get().dsql_execute2(status, tr.handle(), &m_handle, dialect,
                                      m_in->sqld > 0 ? m_in.get() : nullptr, m_out.get());
    if (rc == 100 || (status[0] == 1 && status[1] == isc_stream_eof)) {
        return false;
    }
    checkStatus(status, m_connection, m_shown);
    return true;
}

// Returns false without calling the server when no cursor is open, for example after executing a
// non-select. Return code 100 marks the end of the rows.
bool Statement::fetch() {
    if (!m_cursorOpen) {
        return false;
    }
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS rc = FbClient::get().dsql_fetch(status, &m_handle, 1, m_out.get());
    if (rc == 100) {
        return false;
    }
    checkStatus(status, m_connection, m_shown);
    return true;
}

namespace {
// Cancels a blob still open when the enclosing function leaves early, as when checkStatus exits by
// exception. Callers clear the handle after a successful close, so the destructor then does
// nothing.
struct BlobHandle {
    isc_blob_handle handle = 0;
    ~BlobHandle() {
        if (handle != 0) {
            ISC_STATUS_ARRAY status{};
            FbClient::get().cancel_blob(status, &handle);
        }
    }
};
}  // namespace

QByteArray readBlob(Connection& connection, Transaction& tr, const ISC_QUAD& id) {
    const FbClient& fb = FbClient::get();
    ISC_STATUS_ARRAY status{};
    BlobHandle blob;
    ISC_QUAD blobId = id;
    fb.open_blob2(status, connection.handle(), tr.handle(), &blob.handle, &blobId, 0, nullptr);
    checkStatus(status, connection);
    QByteArray bytes;
    // Segments are read up to 32768 bytes at a time into this stack buffer.
    char segment[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = fb.get_segment(status, &blob.handle, &got, sizeof segment, segment);
        // isc_segment means the segment did not fit in the buffer and the rest comes with the next
        // call; the bytes received so far are still valid.
        if (rc == 0 || status[1] == isc_segment) {
            bytes.append(segment, got);
            continue;
        }
        if (status[1] == isc_segstr_eof) {
            break;
        }
        checkStatus(status, connection);
        break;
    }
    fb.close_blob(status, &blob.handle);
    checkStatus(status, connection);
    blob.handle = 0;
    return bytes;
}

// An empty array writes no segment and returns the id of an empty blob.
ISC_QUAD writeBlob(Connection& connection, Transaction& tr, const QByteArray& bytes) {
    const FbClient& fb = FbClient::get();
    ISC_STATUS_ARRAY status{};
    BlobHandle blob;
    ISC_QUAD id{};
    fb.create_blob2(status, connection.handle(), tr.handle(), &blob.handle, &id, 0, nullptr);
    checkStatus(status, connection);
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        // Each segment is capped at 65535 bytes by the unsigned short length. For example, 150000
        // bytes go as 65535, 65535 and 18930.
        const auto piece =
            static_cast<unsigned short>(std::min<qsizetype>(bytes.size() - offset, 65535));
        fb.put_segment(status, &blob.handle, piece, bytes.constData() + offset);
        checkStatus(status, connection);
        offset += piece;
    }
    fb.close_blob(status, &blob.handle);
    checkStatus(status, connection);
    blob.handle = 0;
    return id;
}
