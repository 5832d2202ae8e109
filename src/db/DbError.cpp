/*
 * Answers questions about a failure by searching the isc_* codes its status vector carried, in
 * order, so callers can tell a lost attachment, a key violation or a held row apart without
 * reading the translated message.
 */
#include "db/DbError.h"

#include <ibase.h>

#include <algorithm>

bool DbError::hasCode(long code) const {
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

bool DbError::connectionLost() const {
    static constexpr long kLost[] = {
        isc_network_error,      isc_net_read_err, isc_net_write_err, isc_conn_lost,
        isc_lost_db_connection, isc_att_shutdown, isc_shutdown,
    };
    return std::any_of(std::begin(kLost), std::end(kLost), [this](long c) { return hasCode(c); });
}

bool DbError::keyViolation() const {
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup);
}

bool DbError::rowHeld() const {
    return hasCode(isc_update_conflict) || hasCode(isc_lock_conflict) || hasCode(isc_lock_timeout);
}
