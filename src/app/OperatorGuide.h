#pragma once

#include <QString>

// Where the operator's guide is for a program that runs from programDir: beside the build of a
// development run, and otherwise where the package or the installer put it (the
// documentation folder on Linux, the program's own folder on Windows). One place, so that a
// missing guide can be named.
QString operatorGuidePath(const QString& programDir);

// Opens the guide at path in the system's browser. Returns the message for the operator when
// it cannot: the guide is not there, or the system opened nothing; empty when it opened.
QString openOperatorGuide(const QString& path);
