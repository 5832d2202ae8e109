#pragma once

// The program run with arguments: exportar, importar, verificar, --help or --version, with a
// QCoreApplication only, so no display is needed. Returns the exit status: 0 the run ended with
// its success message, 1 it ended with any other message or an error, 2 a wrong call, 128 +
// the signal when a stop signal ended it. StopSignals::block() must have run.
int runCommandLine(int argc, char** argv);
