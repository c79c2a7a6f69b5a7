/*
 * Builds the widgets and cell texts that report tabs are assembled from. Amounts go through one
 * money formatter, so cards, money columns and balances read alike. Tables come either from ready
 * cell texts or from a ReportRowsModel, and both paths end in a ReportDataTable that owns its
 * model, or in the same centred label when there are no rows. Nothing is kept between calls:
 * widgets are created under the parent passed in, and card styles are built from object names, so
 * a card's name is settled before its style.
 */
#include "widgets/reports/report_cells.h"

#include "models/reports/profit_loss_figures.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/material_icons.h"
#include "widgets/reports/report_data_table.h"
#include "widgets/reports/report_rows_model.h"
#include "widgets/wrap_layout.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

namespace {

// Badge side in pixels; half of it, 20, is the corner radius that turns the square into a circle.
constexpr int kBadge = 40;

} // namespace

QString ReportCells::money(const QVariant &value)
{
    return MoneyText::screen(ReportRowRules::n(value));
}

QString ReportCells::metricText(double value, bool currency)
{
    if (currency)
        return money(value);
    // The finite test comes first because casting an infinity or NaN to an integer is undefined. A
    // count of 12.0 shows as "12", while 12.5 falls through to the two-decimal form "12.50".
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));
    return MoneyText::fixed2(value);
}

QFrame *ReportCells::metric(const QString &title, double value, const MetricOptions &options, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("metric-card"));
    card->setProperty("metricTitle", title);
    card->setFixedWidth(kMetricWidth);
    card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
    // The badge falls back to the primary colour when the caller gives none; the figure further
    // down then keeps its default text colour.
    const QColor accent = ThemePalette::color(options.color.value_or(ThemeColor::Primary));

    auto *layout = new QHBoxLayout(card);
    layout->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceMedium);
    layout->setSpacing(ThemePalette::kSpaceMedium);
    auto *badge = MaterialIcons::label(options.icon, accent, 22, QStringLiteral("₹"), card);
    badge->setFixedSize(kBadge, kBadge);
    badge->setAlignment(Qt::AlignCenter);
    QColor tint = accent;
    tint.setAlphaF(0.12);
    badge->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); border: none; border-radius: %5px;")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alphaF())
                             .arg(kBadge / 2));
    layout->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(ThemePalette::kSpaceHairline);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("metric-title"));
    heading->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary) + QStringLiteral(" border: none;"));
    heading->setWordWrap(true);
    auto *figure = new QLabel(metricText(value, options.currency), card);
    figure->setObjectName(QStringLiteral("metric-value"));
    ThemePalette::applyFont(figure, ThemeFont::MetricValue, true);
    // A long amount takes a smaller type rather than being cut.
    constexpr int kFigureWidth = kMetricWidth - 2 * ThemePalette::kSpaceMedium - kBadge - ThemePalette::kSpaceMedium;
    constexpr int kSmallestPixels = 11;
    // Shrinks one pixel at a time until the text fits, or stops at 11 pixels even if it is still
    // too wide. The font has to be sized in pixels by now: one sized in points reports pixelSize()
    // as -1, which ends the loop at once.
    QFont fitted = figure->font();
    while (QFontMetrics(fitted).horizontalAdvance(figure->text()) > kFigureWidth &&
           fitted.pixelSize() > kSmallestPixels)
        fitted.setPixelSize(fitted.pixelSize() - 1);
    figure->setFont(fitted);
    figure->setStyleSheet((options.color ? ThemePalette::textStyle(*options.color) : QString()) +
                          QStringLiteral(" border: none;"));
    texts->addWidget(heading);
    texts->addWidget(figure);
    if (!options.subtitle.isEmpty()) {
        auto *subtitle = new QLabel(options.subtitle, card);
        subtitle->setObjectName(QStringLiteral("metric-subtitle"));
        subtitle->setWordWrap(true);
        subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted) + QStringLiteral(" border: none;"));
        ThemePalette::applyFont(subtitle, ThemeFont::Fine, false);
        texts->addWidget(subtitle);
    }
    texts->addStretch();
    layout->addLayout(texts, 1);
    return card;
}

QWidget *ReportCells::wrapMetrics(const QList<QFrame *> &cards, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new WrapLayout(row, kMetricGap);
    for (QFrame *card : cards)
        layout->addWidget(card);
    return row;
}

QWidget *ReportCells::table(const QStringList &titles, const QList<QStringList> &rows, QWidget *parent)
{
    if (rows.isEmpty()) {
        auto *empty = new QLabel(kNoRecords, parent);
        empty->setObjectName(QStringLiteral("report-empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        return empty;
    }
    auto *model = new QStandardItemModel(static_cast<int>(rows.size()), static_cast<int>(titles.size()), parent);
    model->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < rows.size(); ++r) {
        // Rows may differ in length: with three titles, a row of five texts loses the last two and
        // a row of two leaves its third cell empty.
        for (int c = 0; c < rows.at(r).size() && c < titles.size(); ++c)
            model->setItem(r, c, new QStandardItem(rows.at(r).at(c)));
    }
    auto *table = new ReportDataTable(model, parent);
    // Handing the model to the table ties their lifetimes, so deleting the table frees the model
    // rather than leaving it with the parent.
    model->setParent(table);
    return table;
}

// Takes the model over in both outcomes: without rows it is deleted here, otherwise it becomes the
// table's child. The caller must not touch the pointer afterwards unless it knows that there were
// rows.
QWidget *ReportCells::table(ReportRowsModel *model, QWidget *parent)
{
    if (model->totalRows() == 0) {
        delete model;
        return table({}, {}, parent);
    }
    // The first page before the view exists, so its columns fit their cells.
    model->fetchMore({});
    auto *table = new ReportDataTable(model, parent);
    model->setParent(table);
    return table;
}

namespace {

QLabel *plainLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    return label;
}

QFrame *tintedCard(const QString &name, ThemeColor background, ThemeColor border, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(ThemePalette::cardStyle(name, background, border));
    return frame;
}

} // namespace

// The card takes the name with "-card" added, so that looking up `name` finds the label and not
// its frame.
QFrame *ReportCells::note(const QString &text, const QString &name, QWidget *parent)
{
    QFrame *box = tintedCard(name + QStringLiteral("-card"), ThemeColor::InfoTint, ThemeColor::InfoBorder, parent);
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(MaterialIcons::label(QStringLiteral("info"), ThemePalette::color(ThemeColor::Primary), 20,
                                           QStringLiteral("i"), box));
    layout->addWidget(plainLabel(text, name, box), 1);
    return box;
}

// Returns null when the figures give no warning text, so callers have to check before adding the
// card to a layout.
QFrame *ReportCells::returnCostWarning(qint64 linesWithoutCost, QWidget *parent)
{
    const QString warning = ProfitLossFigures::returnCostWarning(linesWithoutCost);
    if (warning.isEmpty())
        return nullptr;
    QFrame *box =
        tintedCard(QStringLiteral("return-cost-warning"), ThemeColor::WarningTint, ThemeColor::WarningBorder, parent);
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(MaterialIcons::label(QStringLiteral("warning"), ThemePalette::color(ThemeColor::Alert), 24,
                                           QStringLiteral("!"), box));
    layout->addWidget(plainLabel(warning, QStringLiteral("return-cost-warning-text"), box), 1);
    return box;
}

QWidget *ReportCells::heading(const QString &text, const QString &name, QWidget *parent)
{
    QLabel *label = plainLabel(text, name, parent);
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    return label;
}

ReportRowsModel::Column ReportCells::textColumn(const QString &title, const QString &key)
{
    // The key is captured by value because the model runs this rule after the function has
    // returned.
    return {title, [key](const QVariantMap &row) { return Lenient::toText(row.value(key)); }};
}

ReportRowsModel::Column ReportCells::moneyColumn(const QString &title, const QString &key)
{
    // The trailing true marks the column as a number, which the model turns into right alignment.
    return {title, [key](const QVariantMap &row) { return money(row.value(key)); }, true};
}

QString ReportCells::balance(double value, const QString &negativeWord)
{
    if (value >= 0.0)
        return money(value) + QStringLiteral(" DUE");
    return money(-value) + QLatin1Char(' ') + negativeWord;
}

// Returns the widget and hands its column back through `layout`, which must not be null; the
// caller appends the sections to that column.
QWidget *ReportCells::page(QWidget *parent, QVBoxLayout **layout)
{
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, ThemePalette::kSpaceMedium, 0, ThemePalette::kSpaceMedium);
    column->setSpacing(ThemePalette::kSpaceMedium);
    *layout = column;
    return content;
}

QWidget *ReportCells::namedTable(ReportRowsModel *model, const QString &name, QWidget *parent)
{
    // The model may already be deleted once this returns, so the choice below rests on the type of
    // the returned widget, not on the row count.
    QWidget *view = table(model, parent);
    if (qobject_cast<ReportDataTable *>(view))
        view->setObjectName(name);
    return view;
}

} // namespace erp
