#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

namespace erp {

// The one failure hierarchy of the program. The text of every failure starts
// with its kind, so a screen can show it after its own lead-in unchanged.
class ErpError : public std::exception {
public:
    const char *what() const noexcept override { return m_utf8.constData(); }
    // The sentence without the kind prefix.
    const QString &message() const noexcept { return m_message; }
    // The full text: kind prefix followed by the sentence.
    const QString &toString() const noexcept { return m_text; }

protected:
    ErpError(const QString &prefix, const QString &message)
        : m_message(message), m_text(prefix + message), m_utf8(m_text.toUtf8())
    {
    }

private:
    QString m_message;
    QString m_text;
    QByteArray m_utf8;
};

// The present state of the data forbids the operation.
class StateError : public ErpError {
public:
    explicit StateError(const QString &message) : ErpError(QStringLiteral("Bad state: "), message) {}
};

// The input is invalid.
class ArgumentError : public ErpError {
public:
    explicit ArgumentError(const QString &message) : ErpError(QStringLiteral("Invalid argument(s): "), message) {}
};

// A date or number text does not parse.
class FormatError : public ErpError {
public:
    explicit FormatError(const QString &message) : ErpError(QStringLiteral("FormatException: "), message) {}
};

// Anything else, including errors of the SQLite library.
class GeneralError : public ErpError {
public:
    explicit GeneralError(const QString &message) : ErpError(QStringLiteral("Exception: "), message) {}
};

// A failure reported by SQLite itself; keeps the library's result code.
class DatabaseError : public GeneralError {
public:
    DatabaseError(const QString &message, int code) : GeneralError(message), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace erp
