#pragma once

#include "database/sqlite/sql_reader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace erp {

// A deterministic one-argument SQL function from text to text, written in
// C++, so that a query filters by exactly the rule the code applies elsewhere
// instead of a second version of it in SQL. NULL in gives NULL out; a body
// answering none gives NULL. Other value kinds reach the body as their text.
class SqlTextFunction {
public:
    // The UTF-8 text in, the UTF-8 result or none out.
    using Body = std::optional<QByteArray> (*)(QByteArrayView utf8);

    // Makes `name` callable on the reader's connection; once per connection
    // and name, later calls do nothing.
    static void install(const SqlReader &reader, const char *name, Body body);

    // A body for functions run over hundreds of thousands of rows: it writes
    // a result of up to kBufferSize bytes into `buffer` (a longer one into
    // `storage`) and answers a view of it, or none for NULL, so the common
    // short result costs no allocation of its own.
    static constexpr int kBufferSize = 64;
    using BufferBody = std::optional<QByteArrayView> (*)(QByteArrayView utf8, char *buffer, QByteArray &storage);
    static void installBuffered(const SqlReader &reader, const char *name, BufferBody body);

    // A deterministic test over `argumentCount` texts (NULL reads as empty),
    // answering 1 or 0.
    using Predicate = bool (*)(const QByteArrayView *utf8, int count);
    static void installPredicate(const SqlReader &reader, const char *name, int argumentCount, Predicate predicate);
};

} // namespace erp
