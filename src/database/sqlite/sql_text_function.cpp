/*
 * Registers C++ function pointers as SQL functions and converts between SQLite's values and byte
 * views when a query calls them. Each install call pairs the caller's pointer with an entry
 * function; the pointer travels as SQLite's user data, and the entry casts it back to the type it
 * was installed with, so the two must match. installOnce remembers across the process which
 * connection already has which name, under a mutex.
 */
#include "database/sqlite/sql_text_function.h"

#include "database/sqlite/sql_connection.h"

#include <QMutex>
#include <QSet>

#include <algorithm>

#include <sqlite3.h>

namespace erp {

namespace {

// Hands SQLite what `produce` makes of the argument's text (a view into its
// buffer or storage, or none for NULL); NULL in gives NULL out.
template <typename Produce> void answer(sqlite3_context *context, sqlite3_value **arguments, Produce produce)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is asked for before its length, because sqlite3_value_text may convert the value
    // first: the integer 12 becomes "12", and the length is then 2.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const int size = sqlite3_value_bytes(arguments[0]);
    try {
        // Both outlive the sqlite3_result_text call below, where SQLITE_TRANSIENT makes SQLite
        // copy the bytes, so `produce` may answer a view into either.
        char buffer[SqlTextFunction::kBufferSize];
        QByteArray storage;
        const std::optional<QByteArrayView> result = produce(QByteArrayView(bytes, size), buffer, storage);
        if (!result) {
            sqlite3_result_null(context);
        } else {
            // A view of a null array has no data, yet it is empty text, not NULL.
            sqlite3_result_text(context, result->data() ? result->data() : "", static_cast<int>(result->size()),
                                SQLITE_TRANSIENT);
        }
    } catch (...) {
        // Never let an exception cross SQLite's C frames.
        sqlite3_result_error(context, "text function failed", -1);
    }
}

void call(sqlite3_context *context, int, sqlite3_value **arguments)
{
    auto body = reinterpret_cast<SqlTextFunction::Body>(sqlite3_user_data(context));
    answer(context, arguments,
           [body](QByteArrayView utf8, char *, QByteArray &storage) -> std::optional<QByteArrayView> {
               std::optional<QByteArray> result = body(utf8);
               if (!result)
                   return std::nullopt;
               // The body's result would die with this lambda; moved into the caller's `storage`,
               // its bytes live until SQLite has copied them.
               storage = std::move(*result);
               return QByteArrayView(storage);
           });
}

void callBuffered(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // A BufferBody already has the signature answer expects, so it is passed on without a wrapper.
    answer(context, arguments, reinterpret_cast<SqlTextFunction::BufferBody>(sqlite3_user_data(context)));
}

void test(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    // The views sit in a fixed array, so a call allocates nothing for them. The predicate is told
    // of at most 16 texts; a function registered with more arguments has the rest left out.
    constexpr int kMost = 16;
    QByteArrayView texts[kMost];
    const int used = std::min(count, kMost);
    for (int i = 0; i < used; ++i) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(arguments[i]));
        // NULL has no text pointer. Unlike in answer, it does not decide the result here but
        // reaches the predicate as an empty view.
        texts[i] = bytes ? QByteArrayView(bytes, sqlite3_value_bytes(arguments[i])) : QByteArrayView();
    }
    auto predicate = reinterpret_cast<SqlTextFunction::Predicate>(sqlite3_user_data(context));
    try {
        sqlite3_result_int(context, predicate(texts, used) ? 1 : 0);
    } catch (...) {
        sqlite3_result_error(context, "text test failed", -1);
    }
}

void installOnce(sqlite3 *db, quint64 connectionId, const char *name, int argumentCount, void *body,
                 void (*entry)(sqlite3_context *, int, sqlite3_value **))
{
    static QMutex mutex;
    static QSet<QByteArray> installed;
    // The function "fold" on connection 3 has the key "3/fold". Neither the argument count nor the
    // body is part of it, so the first function installed under a name stays for that connection.
    const QByteArray key = QByteArray::number(connectionId) + '/' + name;
    // Held until the end, so two threads cannot both find the name absent and register it twice.
    const QMutexLocker lock(&mutex);
    if (installed.contains(key))
        return;
    // SQLITE_DETERMINISTIC is a promise that equal arguments give equal results, which lets SQLite
    // reuse a result or call the function in an index; a body that depends on changing state would
    // break it.
    const int rc = sqlite3_create_function_v2(db, name, argumentCount, SQLITE_UTF8 | SQLITE_DETERMINISTIC, body, entry,
                                              nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        detail::raise(db, rc);
    // Recorded only after success, so a failed install is tried again on the next call.
    installed.insert(key);
}

} // namespace

void SqlTextFunction::install(const SqlReader &reader, const char *name, Body body)
{
    detail::Connection &connection = reader.connection();
    installOnce(connection.db, connection.id, name, 1, reinterpret_cast<void *>(body), call);
}

void SqlTextFunction::installBuffered(const SqlReader &reader, const char *name, BufferBody body)
{
    detail::Connection &connection = reader.connection();
    installOnce(connection.db, connection.id, name, 1, reinterpret_cast<void *>(body), callBuffered);
}

void SqlTextFunction::installPredicate(const SqlReader &reader, const char *name, int argumentCount,
                                       Predicate predicate)
{
    detail::Connection &connection = reader.connection();
    installOnce(connection.db, connection.id, name, argumentCount, reinterpret_cast<void *>(predicate), test);
}

} // namespace erp
