#include <windows.h>

#include <QDir>
#include <QRandomGenerator>
#include <algorithm>

#include "text/AtomicFile.h"
#include "text/WindowsError.h"

namespace {

const wchar_t* wide(const QString& path) {
    return reinterpret_cast<const wchar_t*>(path.utf16());
}

[[noreturn]] void fail(FileError::Step step, DWORD code) {
    throw FileError(step, static_cast<int>(code), windowsErrorText(code));
}

}  // namespace

AtomicFile::AtomicFile(const QString& path, Naming /*naming*/)
    : m_target(QDir::toNativeSeparators(path)), m_handle(INVALID_HANDLE_VALUE) {
    const qsizetype separator = m_target.lastIndexOf(u'\\');
    const QString folder = separator < 0 ? QString() : m_target.left(separator + 1);
    const QString name = m_target.mid(separator + 1);
    for (;;) {
        // In the target's own folder, so the move stays on one volume and is a rename; the name
        // tells a receiving system that lists the folder that it is no finished file.
        m_temporary = folder + u'.' + name + u'.' +
                      QString::number(QRandomGenerator::global()->generate(), 36) +
                      QStringLiteral(".tmp");
        m_handle = CreateFileW(wide(m_temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_handle != INVALID_HANDLE_VALUE) {
            break;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            m_temporary.clear();
            fail(FileError::Step::Create, code);
        }
    }
}

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::write(QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 1 << 30));
        DWORD written = 0;
        if (!WriteFile(m_handle, data, chunk, &written, nullptr)) {
            fail(FileError::Step::Write, GetLastError());
        }
        data += written;
        left -= written;
    }
}

void AtomicFile::finishWriting() {
    if (m_handle == INVALID_HANDLE_VALUE) {
        return;
    }
    if (!FlushFileBuffers(m_handle)) {
        fail(FileError::Step::Sync, GetLastError());
    }
    HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) {
        fail(FileError::Step::Close, GetLastError());
    }
}

void AtomicFile::commit() {
    finishWriting();
    // Write-through: the move is on the disk before it returns, so no folder needs a sync.
    if (!MoveFileExW(wide(m_temporary), wide(m_target),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail(FileError::Step::Rename, GetLastError());
    }
    m_temporary.clear();
}

bool AtomicFile::commitAsNew(const QString& path) {
    finishWriting();
    const QString target = QDir::toNativeSeparators(path);
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a name that is taken, in the same step
    // that checks it, on a local disk and on a share alike.
    if (MoveFileExW(wide(m_temporary), wide(target), MOVEFILE_WRITE_THROUGH)) {
        m_temporary.clear();
        return true;
    }
    const DWORD code = GetLastError();
    // A folder in the name's place refuses the move as access denied.
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ||
        (code == ERROR_ACCESS_DENIED &&
         GetFileAttributesW(wide(target)) != INVALID_FILE_ATTRIBUTES)) {
        return false;
    }
    fail(FileError::Step::Rename, code);
}

void AtomicFile::discard() noexcept {
    if (m_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    if (!m_temporary.isEmpty()) {
        DeleteFileW(wide(m_temporary));
        m_temporary.clear();
    }
}
