#pragma once

#include <QString>

// The system's text for a Windows error code (GetLastError), in the language of the system's
// own messages, without the line break it ends with.
QString windowsErrorText(unsigned long code);
