#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace erp::test {

// Runs a scope in the local time of a named zone (a TZ value such as
// "Asia/Kolkata"); an empty name leaves the zone as it is.
class LocalZone {
public:
    explicit LocalZone(const char *zone)
        : m_set(*zone != 0), m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        if (!m_set)
            return;
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (!m_set)
            return;
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    bool m_set;
    bool m_had;
    QByteArray m_old;
};

} // namespace erp::test
