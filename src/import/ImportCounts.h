#pragma once

// What one import run did, counted as it goes. A write counts once the database has taken it:
// a line that fails after its client was written counts that client, which the end of the run
// commits. A simulation counts what the real run would
// have written.
struct ImportCounts {
    int linesRead = 0;

    // Lines skipped, by the first rule they fail.
    int notThirteenFields = 0;
    int codeNotPr = 0;
    int blocked = 0;
    int cpfAllZeros = 0;

    int clientsCreated = 0;
    int clientsRewritten = 0;
    // Of the rewritten clients, those whose differing values went into the log.
    int clientsRewrittenWithDifferencesLogged = 0;
    int routesCreated = 0;
    int producersCreated = 0;
    int producersRewritten = 0;

    bool operator==(const ImportCounts&) const = default;
};
