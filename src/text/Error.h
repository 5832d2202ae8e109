#pragma once

#include <QString>
#include <exception>
#include <string>

// Every failure the operator may see travels as an Error: its message is the exact text the
// window shows, so nothing between the thrower and the error box may rewrite it.
class Error : public std::exception {
  public:
    explicit Error(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

  private:
    QString m_message;
    std::string m_utf8;
};

// The text of the standard error box: a full stop is added when the last character comes
// after "." in code order, so "Unable to write to /x/y.ini" ends with a full stop but "...!"
// does not get one.
inline QString errorBoxText(const QString& text) {
    if (!text.isEmpty() && text.back() > QChar('.')) {
        return text + '.';
    }
    return text;
}
