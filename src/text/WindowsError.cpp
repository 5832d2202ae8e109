/*
 * Asks the system for the message text of a Windows error code, with a numbered fallback when it
 * has none.
 */
#include "text/WindowsError.h"

#include <windows.h>

QString windowsErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, length).trimmed()
                              : QStringLiteral("Erro %1 do sistema").arg(code);
    // Frees the buffer the system allocated for the message; when no buffer came back it is still
    // null.
    LocalFree(buffer);
    return text;
}
