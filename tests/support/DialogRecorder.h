#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/Dialogs.h"

// Stands in for the window's modal dialogs while it lives: it installs itself on construction
// and puts back the previous dialogs on destruction.
//
// - Message and error boxes are recorded in the order shown (kind + the exact text shown,
//   error boxes with their full stop already added) and return at once, as if OK was pressed.
// - Open-file and folder dialogs take their answers from queues filled in advance; an empty
//   queue answers as a cancelled dialog (empty path). Every such dialog is recorded too, with
//   the filter (open-file) or the starting text (folder) as its text.
// - onShow, when set, runs for every record as it is made: a test can act "while the box is
//   open" there (for example click another button).
class DialogRecorder : public Dialogs {
  public:
    enum class Kind { Message, Error, OpenFile, Folder };
    struct Record {
        Kind kind;
        QString text;
        bool operator==(const Record&) const = default;
    };

    DialogRecorder();
    ~DialogRecorder() override;
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    // Answers for the next open-file / folder dialogs, in order. An empty path cancels.
    void answerOpenFile(const QString& path) { m_openFileAnswers.enqueue(path); }
    void answerFolder(const QString& path) { m_folderAnswers.enqueue(path); }

    // Everything recorded, in order.
    const QList<Record>& records() const { return m_records; }
    // Only the message and error boxes, in order.
    QList<Record> boxes() const;
    // Texts of one kind, in order.
    QStringList texts(Kind kind) const;
    QStringList messages() const { return texts(Kind::Message); }
    QStringList errors() const { return texts(Kind::Error); }
    void clear() { m_records.clear(); }

    std::function<void(const Record&)> onShow;

    // Dialogs
    void message(QWidget* parent, const QString& text) override;
    void error(QWidget* parent, const QString& text) override;
    QString openFile(QWidget* parent, const QString& filter, const QString& fileName) override;
    QString chooseFolder(QWidget* parent, const QString& current) override;

  private:
    void record(Kind kind, const QString& text);

    Dialogs* m_previous;
    QList<Record> m_records;
    QQueue<QString> m_openFileAnswers;
    QQueue<QString> m_folderAnswers;
};

// Readable failures in gtest: "Message: text" / "Error: text".
void PrintTo(const DialogRecorder::Record& record, std::ostream* os);
