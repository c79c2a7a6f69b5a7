#pragma once

#include <QString>

namespace erp {

// Secrets and identities from the operating system's cryptographic random
// source.
class SecureRandom {
public:
    // `byteCount` random bytes as lower-case hexadecimal (two digits each).
    // Throws GeneralError when the source is unavailable.
    static QString hex(int byteCount);
};

} // namespace erp
