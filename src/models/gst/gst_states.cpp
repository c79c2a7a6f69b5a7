/*
 * Turns GSTINs and two-digit state codes into codes, names and display labels, all from one fixed
 * table. Reading a GSTIN checks its shape first and then looks its leading digits up in the table,
 * so a code it returns always has a name. Unknown or malformed input gives an empty string rather
 * than an error, except that a label falls back to the code itself.
 */
#include "models/gst/gst_states.h"

#include <QHash>
#include <QRegularExpression>

namespace erp {

namespace {

const QHash<QString, QString> &stateNames()
{
    // Built on the first call and kept for the rest of the run, so callers can share the
    // reference. Keys are text with the leading zero kept: "07" is found, "7" is not.
    static const QHash<QString, QString> names = {
        {QStringLiteral("01"), QStringLiteral("Jammu and Kashmir")},
        {QStringLiteral("02"), QStringLiteral("Himachal Pradesh")},
        {QStringLiteral("03"), QStringLiteral("Punjab")},
        {QStringLiteral("04"), QStringLiteral("Chandigarh")},
        {QStringLiteral("05"), QStringLiteral("Uttarakhand")},
        {QStringLiteral("06"), QStringLiteral("Haryana")},
        {QStringLiteral("07"), QStringLiteral("Delhi")},
        {QStringLiteral("08"), QStringLiteral("Rajasthan")},
        {QStringLiteral("09"), QStringLiteral("Uttar Pradesh")},
        {QStringLiteral("10"), QStringLiteral("Bihar")},
        {QStringLiteral("11"), QStringLiteral("Sikkim")},
        {QStringLiteral("12"), QStringLiteral("Arunachal Pradesh")},
        {QStringLiteral("13"), QStringLiteral("Nagaland")},
        {QStringLiteral("14"), QStringLiteral("Manipur")},
        {QStringLiteral("15"), QStringLiteral("Mizoram")},
        {QStringLiteral("16"), QStringLiteral("Tripura")},
        {QStringLiteral("17"), QStringLiteral("Meghalaya")},
        {QStringLiteral("18"), QStringLiteral("Assam")},
        {QStringLiteral("19"), QStringLiteral("West Bengal")},
        {QStringLiteral("20"), QStringLiteral("Jharkhand")},
        {QStringLiteral("21"), QStringLiteral("Odisha")},
        {QStringLiteral("22"), QStringLiteral("Chhattisgarh")},
        {QStringLiteral("23"), QStringLiteral("Madhya Pradesh")},
        {QStringLiteral("24"), QStringLiteral("Gujarat")},
        {QStringLiteral("25"), QStringLiteral("Daman and Diu")},
        {QStringLiteral("26"), QStringLiteral("Dadra and Nagar Haveli and Daman and Diu")},
        {QStringLiteral("27"), QStringLiteral("Maharashtra")},
        {QStringLiteral("28"), QStringLiteral("Andhra Pradesh (before 2014)")},
        {QStringLiteral("29"), QStringLiteral("Karnataka")},
        {QStringLiteral("30"), QStringLiteral("Goa")},
        {QStringLiteral("31"), QStringLiteral("Lakshadweep")},
        {QStringLiteral("32"), QStringLiteral("Kerala")},
        {QStringLiteral("33"), QStringLiteral("Tamil Nadu")},
        {QStringLiteral("34"), QStringLiteral("Puducherry")},
        {QStringLiteral("35"), QStringLiteral("Andaman and Nicobar Islands")},
        {QStringLiteral("36"), QStringLiteral("Telangana")},
        {QStringLiteral("37"), QStringLiteral("Andhra Pradesh")},
        {QStringLiteral("38"), QStringLiteral("Ladakh")},
        {QStringLiteral("97"), QStringLiteral("Other Territory")},
    };
    return names;
}

} // namespace

QString GstStates::name(const QString &code)
{
    return stateNames().value(code.trimmed());
}

QString GstStates::codeOfGstin(const QString &gstin)
{
    // Fifteen characters in all: 2 digits, 5 letters, 4 digits, a letter, a digit 1-9 or letter, a
    // fixed Z, and a last digit or letter. Only the form is tested; the last character is not
    // computed from the others.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"));
    // The pattern accepts capitals only and is anchored at both ends, so lower case or outer
    // spaces would otherwise fail it.
    const QString text = gstin.trimmed().toUpper();
    if (!shape.match(text).hasMatch())
        return {};
    const QString code = text.left(2);
    // The shape lets any two digits lead, so "00" or "99" gets this far and is turned away here.
    return stateNames().contains(code) ? code : QString();
}

QString GstStates::label(const QString &code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString state = name(trimmed);
    // " 29 " becomes "Karnataka (29)", while "99" has no name and comes back as "99".
    return state.isEmpty() ? trimmed : QStringLiteral("%1 (%2)").arg(state, trimmed);
}

} // namespace erp
