/*
 * Decides whether a branch text means the head office and which name to show, print or filter by
 * for it. Both naming methods ask isHeadOffice first and differ when the profile has no city: the
 * shown name uses the fallback town, the printed one stays blank.
 */
#include "models/company/head_office_place.h"

#include "utils/money.h"

namespace erp {

QString HeadOfficePlace::town(const QString &profileCity)
{
    const QString city = profileCity.trimmed();
    return city.isEmpty() ? kFallbackTown : city;
}

bool HeadOfficePlace::isHeadOffice(const QVariant &branch)
{
    const QString text = Lenient::toText(branch).trimmed();
    return text.isEmpty() || text.compare(QLatin1String("head office"), Qt::CaseInsensitive) == 0 ||
           text.compare(kFallbackTown, Qt::CaseInsensitive) == 0;
}

QString HeadOfficePlace::shownName(const QVariant &branch, const QString &town)
{
    return isHeadOffice(branch) ? HeadOfficePlace::town(town) : Lenient::toText(branch).trimmed();
}

QString HeadOfficePlace::printedName(const QVariant &branch, const QString &profileCity)
{
    return isHeadOffice(branch) ? profileCity.trimmed() : Lenient::toText(branch).trimmed();
}

QStringList HeadOfficePlace::alsoMatched(const QString &filterBranch, const QString &town)
{
    // Only the head office's own names widen a filter; any other spelling
    // ("head office" as a branch of its own) still matches exactly.
    if (filterBranch != kHeadOfficeName && filterBranch != kFallbackTown)
        return {};
    QStringList names{kHeadOfficeName, kFallbackTown};
    const QString own = town.trimmed();
    // A profile town equal to one of the two fixed names is not added twice.
    if (!own.isEmpty() && !names.contains(own))
        names.append(own);
    // The filter's own text is left out: "Kelvanur" with the town "Salem" gives "Head Office" and
    // "Salem".
    names.removeAll(filterBranch);
    return names;
}

} // namespace erp
