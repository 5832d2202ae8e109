#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <stdexcept>

// Why an AtomicFile could not be written: the step that failed and the operating system's
// reason for it, in the language of the station's locale. The code is an errno value, or on
// Windows the system's error code (GetLastError), whose text the Windows build looks up itself.
class FileError : public std::runtime_error {
  public:
    enum class Step { Create, Write, Sync, Close, Rename };

    FileError(Step step, int code) : FileError(step, code, qt_error_string(code)) {}
    FileError(Step step, int code, const QString& reason)
        : std::runtime_error(reason.toStdString()), m_step(step), m_code(code), m_reason(reason) {}

    Step step() const noexcept { return m_step; }
    int code() const noexcept { return m_code; }
    const QString& reason() const noexcept { return m_reason; }

  private:
    Step m_step;
    int m_code;
    QString m_reason;
};

// A file that is replaced whole or not at all. The bytes go to a new file beside the target,
// which commit() syncs to the disk, closes and renames over the target's name, then syncs the
// folder so the new name survives a power cut too. Until then the target is untouched: a full
// disk, a stop or a destructor called by an exception removes the temporary file and leaves
// the old file (or no file) where it was. Every step's failure throws FileError.
//
// When the target is a symbolic link of the user's own or root's, the file it points to is
// replaced and the link stays; a file that exists keeps its permission bits and, where the system
// allows, its owner and group.
//
// A file made as Naming::NewOnly never replaces anything: commitAsNew() gives it a name only
// where no file, folder or link has that name, in one step that no other process can come
// between (on Linux renameat2 with RENAME_NOREPLACE, or, where the file system refuses that flag,
// a hard link to the name followed by removing the temporary one). Two writers on one folder,
// even on two machines sharing it, can never both win a name.
//
// On Windows (AtomicFileWindows.cpp) the file is flushed with FlushFileBuffers and moved over the
// target with MoveFileExW, which writes the new name through before it returns; the new file
// takes the folder's permissions, and a link in the target's place is replaced. A NewOnly file is
// moved without MOVEFILE_REPLACE_EXISTING, which refuses a name that is taken.
class AtomicFile {
  public:
    enum class Naming { Replace, NewOnly };

    // NewOnly: the file is written in the folder of path (a link at path is not followed) and
    // takes a name only through commitAsNew().
    explicit AtomicFile(const QString& path, Naming naming = Naming::Replace);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(QByteArrayView bytes);
    // Replace: the file takes the target's name, whatever had it.
    void commit();
    // NewOnly: the file takes the name at path, in the folder it was written in, only where
    // nothing has that name. False when the name is taken: the file stays whole under its
    // temporary name for another try, and goes with the object when none succeeds.
    bool commitAsNew(const QString& path);

  private:
    // Puts the bytes on the disk and closes the file, once, before it gets any name.
    void finishWriting();
    void discard() noexcept;

#ifdef _WIN32
    QString m_target;
    QString m_temporary;  // empty once renamed or removed
    void* m_handle;       // a HANDLE, INVALID_HANDLE_VALUE once closed
#else
    QByteArray m_target;     // the file that is replaced, after any symbolic links
    QByteArray m_temporary;  // empty once renamed or removed
    int m_fd = -1;
#endif
};
