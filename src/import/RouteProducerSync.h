#pragma once

struct ImportContext;
struct LinhaProdutor;

// Finds the line's route in ROTAS by its description, creating it when missing, brings the
// PRODUTORES row of the line's code into line with the file, and ends the line with the
// commit-retaining of TROrvalen (which also makes the client step's change permanent).
void syncRouteAndProducer(const LinhaProdutor& linha, ImportContext& ctx);
