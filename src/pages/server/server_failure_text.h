#pragma once

#include <QString>

#include <exception>

namespace erp {

// The sentence a server screen shows for a failed call: a server failure's
// own message, any other failure's text, `fallback` for anything else.
class ServerFailureText {
public:
    static QString of(std::exception_ptr failure, const QString &fallback);
};

} // namespace erp
