#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace erp {

// Why the operating system refused a request, in words shown as they are.
// The platform layer lies below src/utils, so it has an exception of its own;
// a screen words it like any other failure (ScreenFailure reads what()).
class PlatformFailure : public std::exception {
public:
    explicit PlatformFailure(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}

    const char *what() const noexcept override { return m_utf8.constData(); }
    const QString &message() const noexcept { return m_message; }
    const QString &toString() const noexcept { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace erp
