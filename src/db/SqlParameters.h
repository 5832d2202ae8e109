#pragma once

// Named parameters of a statement: found in its text, then bound to the prepared slots.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "db/Value.h"

class Statement;
class Transaction;

// Splits ":NAME" parameters out of a statement (outside literals and comments).
QString parseParameters(const QString& text, QStringList& names);
// Binds one value into a parameter slot; storage keeps the bytes alive until execution.
void bindValue(Statement& statement, int index, const Value& value, Transaction& tr,
               std::vector<QByteArray>& storage, std::vector<std::int64_t>& numbers);
