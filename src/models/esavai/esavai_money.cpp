/*
 * Converts decimal amounts to whole units and works out a bill in integer paise, so that sums and
 * comparisons are exact. Each item's quantity is scaled to thousandths and its price to paise, the
 * rounded lines are added up, and the bill's totals are checked against that sum before the result
 * is filled. Input that breaks a rule ends in a StateError, with no partial bill returned. Rupees
 * as doubles appear again in the normalised items and in toMap.
 */
#include "models/esavai/esavai_money.h"

#include "utils/erp_error.h"

#include <QRegularExpression>
#include <QString>

#include <charconv>
#include <cmath>
#include <limits>

namespace erp {

namespace {

// The shortest text that reads back as the same double: "12.5", "0.285",
// "1e-07", "1e+21", "-0".
QString shortestText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

[[noreturn]] void tooLarge()
{
    throw StateError(QStringLiteral("Amount is too large"));
}

// 10^exponent, or none when it does not fit.
bool powerOfTen(int exponent, __int128 &result)
{
    // Each step is tested before the next multiplication, so the 128-bit value stops just past the
    // 64-bit range and cannot overflow.
    result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= 10;
        if (result > std::numeric_limits<qint64>::max())
            return false;
    }
    return true;
}

} // namespace

qint64 EsavaiMoney::scaled(double value, int decimals)
{
    if (!std::isfinite(value) || value < 0.0)
        throw StateError(QStringLiteral("Enter a finite non-negative amount"));
    static const QRegularExpression plainDecimal(QStringLiteral("^([0-9]+)(?:\\.([0-9]+))?(?:e([+-]?[0-9]+))?$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // Working on the printed digits instead of multiplying the double keeps binary error out:
    // 0.285 at two decimals gives 285 with three fraction digits, a shift of -1, and (285 + 5) /
    // 10 = 29.
    const QRegularExpressionMatch match = plainDecimal.match(shortestText(value));
    if (!match.hasMatch())
        throw StateError(QStringLiteral("Invalid decimal amount"));

    const QString digits = match.captured(1) + match.captured(2);
    const qint64 fractionDigits = match.captured(2).size();
    bool exponentOk = true;
    const qint64 exponent = match.captured(3).isEmpty() ? 0 : match.captured(3).toLongLong(&exponentOk);
    if (!exponentOk)
        throw StateError(QStringLiteral("Invalid decimal amount"));
    // A double has at most 17 significant digits, so the digits fit.
    bool digitsOk = false;
    const qint64 mantissa = digits.toLongLong(&digitsOk);
    if (!digitsOk)
        tooLarge();

    // How many places the digits still move: 12.5 at two decimals is 125 with one fraction digit,
    // so the shift is 1 and the result 1250.
    const qint64 shift = exponent + decimals - fractionDigits;
    if (shift >= 0) {
        if (mantissa == 0)
            return 0;
        __int128 factor = 0;
        if (shift > 18 || !powerOfTen(static_cast<int>(shift), factor))
            tooLarge();
        const __int128 result = static_cast<__int128>(mantissa) * factor;
        if (result > std::numeric_limits<qint64>::max())
            tooLarge();
        return static_cast<qint64>(result);
    }
    // Dropped digits round half up; beyond 18 of them nothing is left.
    if (-shift > 18)
        return 0;
    __int128 divisor = 0;
    // The return value can be ignored: at most 18 places are left here and 10^18 fits in 64 bits.
    powerOfTen(static_cast<int>(-shift), divisor);
    return static_cast<qint64>((static_cast<__int128>(mantissa) + divisor / 2) / divisor);
}

namespace {

constexpr qint64 kMaxQuantity = 9999999999LL; // thousandths
constexpr qint64 kMaxAmount = EsavaiMoney::kMaximumPaise;
constexpr int kMaxItems = 500;
constexpr int kMaxNameLength = 250;

const QString &decimalsSentence()
{
    static const QString sentence = QStringLiteral("Quantity supports 3 decimals and unit price supports 2 decimals");
    return sentence;
}

const QString &billSentence()
{
    static const QString sentence = QStringLiteral("Check bill items, government cost, total and received amount");
    return sentence;
}

bool isTooLarge(const StateError &error)
{
    // Recognised by its text, so this must stay equal to the sentence tooLarge throws; otherwise
    // itemUnits and billUnits would let the overflow message through.
    return error.message() == QLatin1String("Amount is too large");
}

// An item's quantity or price in whole units; a value too large for the
// counter fails the limit sentence, not the overflow one.
qint64 itemUnits(double value, int decimals)
{
    try {
        return EsavaiMoney::scaled(value, decimals);
    } catch (const StateError &error) {
        if (isTooLarge(error))
            throw StateError(decimalsSentence());
        throw;
    }
}

qint64 billUnits(double value)
{
    try {
        return EsavaiMoney::scaled(value, 2);
    } catch (const StateError &error) {
        if (isTooLarge(error))
            throw StateError(billSentence());
        throw;
    }
}

double rupees(qint64 paise)
{
    return static_cast<double>(paise) / 100.0;
}

double numberOr(const QVariantMap &item, const QString &key, double fallback)
{
    // An absent or null key takes the fallback: in a bill, quantity 1 and price 0.
    const QVariant value = item.value(key);
    if (!value.isValid() || value.isNull())
        return fallback;
    return value.toDouble();
}

} // namespace

EsavaiMoney::Bill EsavaiMoney::bill(const QList<QVariantMap> &items, const QString &billType, double cashIn,
                                    double cashUse, double received)
{
    if (items.isEmpty() || items.size() > kMaxItems)
        throw StateError(QStringLiteral("Add valid bill items"));

    Bill result;
    __int128 subtotal = 0;
    for (const QVariantMap &item : items) {
        const double quantity = numberOr(item, QStringLiteral("quantity"), 1.0);
        const double unitPrice = numberOr(item, QStringLiteral("unit_price"), 0.0);
        const qint64 q = itemUnits(quantity, 3);
        const qint64 p = itemUnits(unitPrice, 2);
        // scaled rounds silently, so comparing back with the input detects surplus decimals:
        // 1.2345 becomes 1235 thousandths, differs by 0.0005 and is refused. The 1e-9 margin
        // absorbs floating-point error. A zero price passes, a zero quantity does not.
        if (q <= 0 || q > kMaxQuantity || std::fabs(quantity - static_cast<double>(q) / 1000.0) > 1e-9 ||
            p > kMaxAmount || std::fabs(unitPrice - static_cast<double>(p) / 100.0) > 1e-9) {
            throw StateError(decimalsSentence());
        }
        const QString name = item.value(QStringLiteral("item_name")).toString().trimmed();
        if (name.isEmpty() || name.size() > kMaxNameLength)
            throw StateError(QStringLiteral("Enter a valid item name"));

        // Thousandths times paise needs dividing by 1000, and the added 500 rounds half up: 1.5 at
        // 33.33 is 1500 * 3333 = 4999500, which becomes 5000 paise. Each line is rounded before it
        // joins the subtotal.
        const __int128 line = (static_cast<__int128>(q) * p + 500) / 1000;
        subtotal += line;
        QVariantMap normalised = item;
        normalised.insert(QStringLiteral("item_name"), name);
        normalised.insert(QStringLiteral("quantity"), static_cast<double>(q) / 1000.0);
        normalised.insert(QStringLiteral("unit_price"), rupees(p));
        // Below 10^14 paise a line is an exact double of paise.
        normalised.insert(QStringLiteral("total"), static_cast<double>(line) / 100.0);
        result.items.append(normalised);
    }

    // A XEROX bill totals its items and ignores cashIn and cashUse. Any other bill takes cashIn as
    // the total, with cashUse as the part the items do not cover.
    const bool xerox = billType.toUpper() == QLatin1String("XEROX");
    __int128 total = subtotal;
    qint64 use = 0;
    if (!xerox)
        use = billUnits(cashUse);
    const qint64 got = billUnits(received);
    if (!xerox)
        total = billUnits(cashIn);

    // For a non-XEROX bill, 150.00 in and 100.00 used requires items of exactly 50.00. The upper
    // limit also has to hold before the 128-bit totals are narrowed below.
    if (total <= 0 || total > kMaxAmount || use > total || (!xerox && total - use != subtotal) || got > total)
        throw StateError(billSentence());

    result.subtotal = static_cast<qint64>(subtotal);
    result.cashUse = use;
    result.grandTotal = static_cast<qint64>(total);
    result.received = got;
    result.cashIn = xerox ? got : result.grandTotal;
    result.balance = result.grandTotal - got;
    // The balance cannot be negative, as receiving more than the total was refused above; the
    // total is above zero, so PAID implies money received.
    if (result.balance == 0)
        result.paymentStatus = QStringLiteral("PAID");
    else if (got > 0)
        result.paymentStatus = QStringLiteral("PARTIAL");
    else
        result.paymentStatus = QStringLiteral("DUE");
    return result;
}

QVariantMap EsavaiMoney::Bill::toMap() const
{
    QVariantList itemList;
    for (const QVariantMap &item : items)
        itemList.append(item);
    // The subtotal goes out under two keys, subtotal and service_income.
    return {{QStringLiteral("items"), itemList},
            {QStringLiteral("subtotal"), rupees(subtotal)},
            {QStringLiteral("service_income"), rupees(subtotal)},
            {QStringLiteral("cash_use"), rupees(cashUse)},
            {QStringLiteral("cash_in"), rupees(cashIn)},
            {QStringLiteral("grand_total"), rupees(grandTotal)},
            {QStringLiteral("received_amount"), rupees(received)},
            {QStringLiteral("balance_amount"), rupees(balance)},
            {QStringLiteral("payment_status"), paymentStatus}};
}

} // namespace erp
