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
