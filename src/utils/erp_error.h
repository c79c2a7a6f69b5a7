#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <source_location>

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
    // Where the failure was raised; the sync diagnostic names it instead of
    // the message, which may carry data.
    const std::source_location &location() const noexcept { return m_location; }

protected:
    ErpError(const QString &prefix, const QString &message, const std::source_location &location)
        : m_message(message), m_text(prefix + message), m_utf8(m_text.toUtf8()), m_location(location)
    {}

private:
    QString m_message;
    QString m_text;
    QByteArray m_utf8;
    std::source_location m_location;
};

// The present state of the data forbids the operation.
class StateError : public ErpError {
public:
    explicit StateError(const QString &message, const std::source_location &location = std::source_location::current())
        : ErpError(QStringLiteral("Bad state: "), message, location)
    {}
};

// The input is invalid.
class ArgumentError : public ErpError {
public:
    explicit ArgumentError(const QString &message,
                           const std::source_location &location = std::source_location::current())
        : ErpError(QStringLiteral("Invalid argument(s): "), message, location)
    {}
};

// A date or number text does not parse.
class FormatError : public ErpError {
public:
    explicit FormatError(const QString &message, const std::source_location &location = std::source_location::current())
        : ErpError(QStringLiteral("FormatException: "), message, location)
    {}
};

// Anything else, including errors of the SQLite library.
class GeneralError : public ErpError {
public:
    explicit GeneralError(const QString &message,
                          const std::source_location &location = std::source_location::current())
        : ErpError(QStringLiteral("Exception: "), message, location)
    {}
};

// A failure reported by SQLite itself; keeps the library's result code.
class DatabaseError : public GeneralError {
public:
    DatabaseError(const QString &message, int code,
                  const std::source_location &location = std::source_location::current())
        : GeneralError(message, location), m_code(code)
    {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace erp
