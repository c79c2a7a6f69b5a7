#pragma once

#include <QString>

namespace erp::test {

// Text from a UTF-8 literal: the build allows no implicit conversion from a
// char string. Two spellings, as test files grew up with either.
inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace erp::test
