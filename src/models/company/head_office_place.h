#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace erp {

// The head office's place: the town of the company profile, which screens and
// printouts show wherever they name the head office. "Kelvanur" stands in
// while the profile names no town; rows written under it keep that text, so a
// head-office filter takes both.
class HeadOfficePlace {
public:
    static inline const QString kFallbackTown = QStringLiteral("Kelvanur");
    // The head office's own branch name.
    static inline const QString kHeadOfficeName = QStringLiteral("Head Office");

    // The profile's city trimmed; the fallback town when it is blank.
    static QString town(const QString &profileCity);
    // A branch text that stands for the head office: blank, "head office" or
    // the fallback town, in any letter case and with blanks around.
    static bool isHeadOffice(const QVariant &branch);
    // The shown name of a branch: the head office under `town` (itself read
    // through town()), any other branch as its trimmed text.
    static QString shownName(const QVariant &branch, const QString &town);
    // The name a printed document gives a branch: the head office under the
    // profile's city, nothing while it is blank (a printout names no town
    // that is not the shop's); any other branch as its trimmed text.
    static QString printedName(const QVariant &branch, const QString &profileCity);
    // What a filter for `filterBranch` takes besides its own text: for the
    // head office its other stored names ("Head Office", the fallback town
    // and the profile's town); nothing for another branch.
    static QStringList alsoMatched(const QString &filterBranch, const QString &town);
};

} // namespace erp
