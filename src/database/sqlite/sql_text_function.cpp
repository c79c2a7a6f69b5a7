#include "database/sqlite/sql_text_function.h"

#include "database/sqlite/sql_connection.h"

#include <QMutex>
#include <QSet>

#include <sqlite3.h>

namespace erp {

namespace {

void call(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const int size = sqlite3_value_bytes(arguments[0]);
    auto body = reinterpret_cast<SqlTextFunction::Body>(sqlite3_user_data(context));
    try {
        const std::optional<QByteArray> result = body(QByteArrayView(bytes, size));
        if (!result)
            sqlite3_result_null(context);
        else
            sqlite3_result_text(context, result->constData(), static_cast<int>(result->size()), SQLITE_TRANSIENT);
    } catch (...) {
        // Never let an exception cross SQLite's C frames.
        sqlite3_result_error(context, "text function failed", -1);
    }
}

} // namespace

void SqlTextFunction::install(const SqlReader &reader, const char *name, Body body)
{
    static QMutex mutex;
    static QSet<QByteArray> installed;
    detail::Connection &connection = reader.connection();
    const QByteArray key = QByteArray::number(connection.id) + '/' + name;
    const QMutexLocker lock(&mutex);
    if (installed.contains(key))
        return;
    const int rc = sqlite3_create_function_v2(connection.db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              reinterpret_cast<void *>(body), call, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        detail::raise(connection.db, rc);
    installed.insert(key);
}

} // namespace erp
