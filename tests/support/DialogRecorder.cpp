/*
 * Logs each dialog call through record(), which also fires onShow. Message and error boxes return
 * at once, while open-file and folder calls take the next queued answer or return an empty path.
 * boxes() and texts() filter that log by kind, and the destructor reinstalls the dialogs that
 * construction replaced.
 */
#include "DialogRecorder.h"

#include <ostream>

DialogRecorder::DialogRecorder() : m_previous(Dialogs::install(this)) {}

DialogRecorder::~DialogRecorder() {
    Dialogs::install(m_previous);
}

QList<DialogRecorder::Record> DialogRecorder::boxes() const {
    QList<Record> shown;
    for (const Record& r : m_records) {
        if (r.kind == Kind::Message || r.kind == Kind::Error) {
            shown << r;
        }
    }
    return shown;
}

QStringList DialogRecorder::texts(Kind kind) const {
    QStringList result;
    for (const Record& r : m_records) {
        if (r.kind == kind) {
            result << r.text;
        }
    }
    return result;
}

void DialogRecorder::record(Kind kind, const QString& text) {
    m_records.append({kind, text});
    if (onShow) {
        // onShow sees the record already appended, so records() in the handler ends with it.
        onShow(m_records.back());
    }
}

void DialogRecorder::message(QWidget*, const QString& text) {
    record(Kind::Message, text);
}

void DialogRecorder::error(QWidget*, const QString& text) {
    record(Kind::Error, text);
}

QString DialogRecorder::openFile(QWidget*, const QString& filter, const QString&) {
    record(Kind::OpenFile, filter);
    return m_openFileAnswers.isEmpty() ? QString() : m_openFileAnswers.dequeue();
}

QString DialogRecorder::chooseFolder(QWidget*, const QString& current) {
    record(Kind::Folder, current);
    return m_folderAnswers.isEmpty() ? QString() : m_folderAnswers.dequeue();
}

void PrintTo(const DialogRecorder::Record& record, std::ostream* os) {
    // Indexed by the Kind value, so this list must follow the enum's declaration order.
    static const char* const kinds[] = {"Message", "Error", "OpenFile", "Folder"};
    *os << kinds[static_cast<int>(record.kind)] << ": " << record.text.toStdString();
}
