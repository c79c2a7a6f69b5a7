#pragma once

#include <QChar>
#include <QString>

namespace erp {

// The check character that ends a GSTIN: each of the first 14 characters is
// read in base 36 (0-9 then A-Z), multiplied by 1 and 2 in turn, and the
// quotient and remainder of each product by 36 are summed; the check is
// (36 - sum mod 36) mod 36, written in base 36 again. A GSTIN whose last
// character differs was mistyped (or made up); the program still keeps it,
// and says so.
class GstinCheck {
public:
    // The check character for the first 14 characters of `gstin` (trimmed,
    // in any case), or a null QChar when there are fewer than 14 or one is
    // not a digit or a letter.
    static QChar checkCharacter(const QString &gstin);
    // Whether a 15-character GSTIN ends in its check character.
    static bool checkCharacterMatches(const QString &gstin);
    // "The check character of this GSTIN should be 7, not 5." for a
    // 15-character GSTIN that fails the check; "" otherwise (blank, another
    // length, or a matching check).
    static QString warning(const QString &gstin);
};

} // namespace erp
