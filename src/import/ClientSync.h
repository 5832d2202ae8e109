#pragma once

struct ImportContext;
struct LinhaProdutor;

// Makes the CLI_FOR row of the line's code exist and carry the file's values: logs in Memo3
// every compared value that differs, then inserts or rewrites the row through DTClifor and
// applies it inside TROrvalen, without committing.
void syncClient(const LinhaProdutor& linha, ImportContext& ctx);
