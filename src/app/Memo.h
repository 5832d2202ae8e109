#pragma once

#include <QPlainTextEdit>
#include <QStringList>

// A memo of lines. A line added with a lone carriage return or line feed in it stays one line
// (only CR LF starts a new one), so that what is read back, and saved from the export memo, is
// exactly what was added.
class Memo : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit Memo(QWidget* parent = nullptr);

    void appendLine(const QString& line);
    QStringList lines() const;
    void clearLines();

  private:
    bool m_appended = false;
};
