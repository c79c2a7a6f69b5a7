#pragma once

#include "utils/erp_error.h"

#include <QString>

#include <optional>

namespace erp {

// The platform's secure per-user key/value store (remembered sign-in, device
// credentials). Values never go anywhere in the clear: an implementation that
// has no secure place to keep them refuses with Unavailable instead.
class SecureStore {
public:
    // No secure store exists on this computer (no secret service running, no
    // backend built in). Nothing was read or written.
    class Unavailable : public GeneralError {
    public:
        explicit Unavailable(const QString &message,
                             const std::source_location &location = std::source_location::current())
            : GeneralError(message, location)
        {}
    };

    virtual ~SecureStore() = default;

    // The stored value, or none when the key holds nothing.
    virtual std::optional<QString> read(const QString &key) = 0;
    // Stores the value under the key, replacing an earlier one.
    virtual void write(const QString &key, const QString &value) = 0;
    // Deletes the key; a key that holds nothing is not an error.
    virtual void remove(const QString &key) = 0;

protected:
    SecureStore() = default;
    SecureStore(const SecureStore &) = default;
    SecureStore &operator=(const SecureStore &) = default;
};

} // namespace erp
