/*
 * Gathers rows from several sources into parallel columns and turns them into a newest-first list
 * of movements with cash and digital totals. A row that passes the branch and period tests has its
 * sign settled into a direction, its date and description stored as cells and its repeating texts
 * pooled, and then gets a sort key. Keying ends by judging the row just appended, so its texts
 * must be in the columns first. Lists filled apart are joined with take(), which renumbers pooled
 * texts. finish() sorts indexes instead of rows, sums in that order and hands the columns to the
 * report, leaving the list empty.
 */
#include "database/reports/account_movement_list.h"

#include "models/reports/report_row_rules.h"
#include "utils/moment_sort_keys.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>

namespace erp {

namespace {

// A null becomes an empty string, so a missing mode shares one pooled text, and one cash
// judgement, with an empty mode.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

namespace {

// Stored in the same char as kUnjudged (3) in judged(), so a further flow must not take that
// value.
constexpr char kNoFlow = 0;
constexpr char kInFlow = 1;
constexpr char kOutFlow = 2;

qint64 undatedKey()
{
    static const qint64 oldest = QDateTime(QDate(1900, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    return oldest;
}

} // namespace

// The filter is held by reference in m_filter and must outlive the list.
AccountMovementList::AccountMovementList(const ReportFilter &filter)
    : m_filter(filter), m_period(filter), m_moments(undatedKey())
{}

AccountMovementList::AccountMovementList(const ReportFilter &filter, const AccountMovementList &sibling)
    : m_filter(filter), m_period(filter), m_moments(undatedKey(), sibling.m_moments)
{}

bool AccountMovementList::passes(const QVariant &branch, const QVariant &date)
{
    return ReportFilterRules::branchMatches(m_filter, branch) && m_period.inPeriod(date);
}

// Types, directions and modes share this pool, so a text equal in two columns has one place. The
// previous row's place is tried first, which spares a run of equal texts the hash lookup. On an
// empty pool, IN, IN, OUT give 0, 0, 1.
quint32 AccountMovementList::pooled(const QString &text, quint32 &last)
{
    const QList<QString> &texts = m_rows.texts;
    // The size test comes first because `last` is 0 while the pool is still empty, and keeps its
    // old place after finish() empties it.
    if (last < quint32(texts.size()) && texts.at(last) == text)
        return last;
    auto found = m_pool.constFind(text);
    if (found == m_pool.cend()) {
        found = m_pool.insert(text, quint32(texts.size()));
        m_rows.texts.append(text);
    }
    last = *found;
    return last;
}

// Stores the row as given: no branch or period test and no refund handling, so the caller settles
// the sign and direction beforehand.
void AccountMovementList::append(const QVariant &date, const QString &type, const QString &direction,
                                 const QVariant &description, const QVariant &mode, double amount)
{
    m_rows.dates.push_back(m_rows.cells.add(date));
    m_rows.descriptions.push_back(m_rows.cells.add(description));
    appendRest(date, type, direction, mode, amount);
}

void AccountMovementList::appendRest(const QVariant &date, const QString &type, const QString &direction,
                                     const QVariant &mode, double amount)
{
    // Texts before key: key() ends in judged(), which reads the back of the modes and directions
    // columns.
    appendTexts(type, direction, mode, amount);
    key(date);
}

void AccountMovementList::appendTexts(const QString &type, const QString &direction, const QVariant &mode,
                                      double amount)
{
    m_rows.types.push_back(pooled(type, m_lastType));
    m_rows.directions.push_back(pooled(direction, m_lastDirection));
    m_rows.modes.push_back(pooled(text(mode), m_lastMode));
    m_rows.amounts.push_back(amount);
}

// Must see the signed value, so callers take std::abs only afterwards. A Customer Receipt of -250
// going IN is listed as a Customer Refund of 250 going OUT. Other types keep their direction
// whatever the sign.
void AccountMovementList::settle(QString &type, QString &direction, double value)
{
    if (value < 0.0 && type == QLatin1String("Customer Receipt")) {
        type = QStringLiteral("Customer Refund");
        direction = kOut;
    } else if (value < 0.0 && type == QLatin1String("Supplier Payment")) {
        type = QStringLiteral("Supplier Refund Received");
        direction = kIn;
    }
}

void AccountMovementList::add(const QVariant &branch, const ReportStoredCells &cells, ReportStoredCells::Cell date,
                              QString type, QString direction, double value, ReportStoredCells::Cell description,
                              const QVariant &mode)
{
    if (!ReportFilterRules::branchMatches(m_filter, branch))
        return;
    // Made for the period test and the key, and let go at once.
    const QVariant stored = cells.value(date);
    if (!m_period.inPeriod(stored))
        return;
    settle(type, direction, value);
    // Cells are copied into this list's own buffer, since that is the one finish() moves into the
    // report with the columns.
    m_rows.dates.push_back(m_rows.cells.copy(cells, date));
    m_rows.descriptions.push_back(m_rows.cells.copy(cells, description));
    appendRest(stored, type, direction, mode, std::abs(value));
}

void AccountMovementList::addOfPeriod(const QVariant &branch, const ReportStoredCells &cells,
                                      ReportStoredCells::Cell date, QString type, QString direction, double value,
                                      ReportStoredCells::Cell description, const QVariant &mode)
{
    // A date not stored as text takes the ordinary add(), which tests the period again; a text
    // date relies on the caller's test.
    if (date.type != ReportStoredCells::Type::Text) {
        add(branch, cells, date, std::move(type), std::move(direction), value, description, mode);
        return;
    }
    if (!ReportFilterRules::branchMatches(m_filter, branch))
        return;
    settle(type, direction, value);
    m_rows.dates.push_back(m_rows.cells.copy(cells, date));
    m_rows.descriptions.push_back(m_rows.cells.copy(cells, description));
    appendTexts(type, direction, mode, std::abs(value));
    keyText(cells.bytesOf(date));
}

void AccountMovementList::add(const QVariant &branch, const QVariant &date, QString type, QString direction,
                              double value, const QVariant &description, const QVariant &mode)
{
    if (!passes(branch, date))
        return;
    settle(type, direction, value);
    append(date, type, direction, description, mode, std::abs(value));
}

void AccountMovementList::add(const QVariant &branch, const QVariant &date, const QString &type,
                              const QString &direction, const QVariant &amount, const QVariant &description,
                              const QVariant &mode)
{
    add(branch, date, type, direction, ReportRowRules::n(amount), description, mode);
}

void AccountMovementList::key(const QVariant &date)
{
    // Sources list runs of one date; receipt times make most others
    // distinct, so a date is keyed afresh (a cheap read of its digits) when
    // it differs from the last.
    const QString stored = text(date);
    // The remembered date is no match when the last key came from keyText(), as m_lastDate then
    // belongs to an earlier row. On a fresh list it is blank with key 0, which a first null date
    // would otherwise pick up.
    if (m_keys.empty() || m_lastKeyedText || stored != m_lastDate) {
        m_lastKey = m_moments.of(date);
        m_lastDate = stored;
        m_lastKeyedText = false;
    }
    m_keys.push_back(m_lastKey);
    judged();
}

void AccountMovementList::keyText(QByteArrayView date)
{
    if (m_keys.empty() || !m_lastKeyedText || date != QByteArrayView(m_lastDateText)) {
        m_lastKey = m_moments.ofText(date);
        // The bytes are copied because the view owns nothing; assign() reuses the string's storage
        // where it fits.
        m_lastDateText.assign(date.data(), std::size_t(date.size()));
        m_lastKeyedText = true;
    }
    m_keys.push_back(m_lastKey);
    judged();
}

void AccountMovementList::judged()
{
    // Modes and directions are few: each pooled text judged once.
    constexpr char kUnjudged = 3;
    // Growing comes before the references below are taken, as a resize may move the storage.
    // Places in the pool do not shift when texts are appended, so earlier judgements stay valid
    // and only new places start unjudged.
    m_cashOfText.resize(std::size_t(m_rows.texts.size()), kUnjudged);
    m_flowOfText.resize(std::size_t(m_rows.texts.size()), kUnjudged);
    const quint32 mode = m_rows.modes.back();
    char &cash = m_cashOfText[mode];
    if (cash == kUnjudged)
        cash = ReportRowRules::cash(m_rows.texts.at(mode)) ? 1 : 0;
    m_cash.push_back(cash);
    const quint32 direction = m_rows.directions.back();
    char &flow = m_flowOfText[direction];
    if (flow == kUnjudged) {
        const QString &named = m_rows.texts.at(direction);
        // A direction that is neither IN nor OUT is still listed, but adds to no total.
        flow = named == kIn ? kInFlow : named == kOut ? kOutFlow : kNoFlow;
    }
    m_flow.push_back(flow);
}

void AccountMovementList::reserve(qsizetype rows)
{
    const auto count = std::size_t(rows);
    m_rows.dates.reserve(count);
    m_rows.descriptions.reserve(count);
    m_rows.types.reserve(count);
    m_rows.directions.reserve(count);
    m_rows.modes.reserve(count);
    m_rows.amounts.reserve(count);
    m_keys.reserve(count);
    m_cash.reserve(count);
    m_flow.reserve(count);
}

// Each of their places is mapped to one here: if theirs are {A, IN} and this pool holds only IN,
// `place` is {1, 0}. Keys, cash marks and flows belong to rows rather than places, so they move
// over unchanged.
void AccountMovementList::take(AccountMovementList &&other)
{
    AccountMovements::Columns &theirs = other.m_rows;
    // Their texts by their place in this list's pool.
    std::vector<quint32> place;
    place.reserve(std::size_t(theirs.texts.size()));
    quint32 last = 0;
    for (const QString &text : std::as_const(theirs.texts))
        place.push_back(pooled(text, last));
    const auto moveAll = [](auto &to, auto &from) {
        to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        from.clear();
    };
    const auto placeAll = [&place](std::vector<quint32> &to, std::vector<quint32> &from) {
        for (const quint32 at : from)
            to.push_back(place[at]);
        from.clear();
    };
    const auto cellsAll = [this, &theirs](std::vector<ReportStoredCells::Cell> &to,
                                          std::vector<ReportStoredCells::Cell> &from) {
        for (const ReportStoredCells::Cell &cell : from)
            to.push_back(m_rows.cells.copy(theirs.cells, cell));
        from.clear();
    };
    cellsAll(m_rows.dates, theirs.dates);
    cellsAll(m_rows.descriptions, theirs.descriptions);
    placeAll(m_rows.types, theirs.types);
    placeAll(m_rows.directions, theirs.directions);
    placeAll(m_rows.modes, theirs.modes);
    moveAll(m_rows.amounts, theirs.amounts);
    moveAll(m_keys, other.m_keys);
    moveAll(m_cash, other.m_cash);
    moveAll(m_flow, other.m_flow);
    // Texts and cells go only now, after the copies above have read them; the pool is cleared too,
    // as its places point into those texts.
    theirs = {};
    other.m_pool.clear();
}

AccountsReport AccountMovementList::finish()
{
    const std::size_t rows = m_rows.amounts.size();
    std::vector<std::pair<qint64, quint32>> keyed;
    keyed.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i)
        keyed.emplace_back(m_keys[i], quint32(i));
    // Only keys are compared, and the stable sort leaves ties in list order: keys 5, 9, 5 give the
    // order 1, 0, 2.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

    AccountsReport report;
    std::vector<quint32> order;
    order.reserve(rows);
    // Summed in the order shown.
    for (const auto &[key, index] : keyed) {
        order.push_back(index);
        // Adding doubles rounds at each step, so another order could change the last digits of a
        // total.
        const double amount = m_rows.amounts[index];
        const bool cash = m_cash[index] != 0;
        if (m_flow[index] == kInFlow)
            (cash ? report.cashIn : report.digitalIn) += amount;
        else if (m_flow[index] == kOutFlow)
            (cash ? report.cashOut : report.digitalOut) += amount;
    }
    // The order holds indexes into these columns, so both go together, and the amounts had to be
    // summed before the move.
    report.movements = AccountMovements(std::move(m_rows), std::move(order));
    m_rows = {};
    m_pool.clear();
    m_keys.clear();
    m_cash.clear();
    m_flow.clear();
    // These are indexed by pool place, so they must go with the pool; otherwise a new text at
    // place 0 would inherit the old one's judgement.
    m_cashOfText.clear();
    m_flowOfText.clear();
    return report;
}

} // namespace erp
