/*
 * Builds the cards of the review list at fixed heights, and works out those heights without
 * creating the cards. Each card kind comes as a pair: a height function adds up its rows in a
 * Column, and a builder creates the same rows from the same texts, font and width. The height
 * functions answer for the whole list row, including the margin that inCell() puts around the
 * card, and the builders take that margin off again. A row added or resized in one half must be
 * changed in the other as well, or content is cut off or a gap appears.
 */
#include "pages/settings/server_sync_review_cards.h"

#include "pages/settings/server_sync_cards.h"
#include "widgets/card_painter.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace erp {

namespace {

// Used both by Column::height() and by the layouts made in card(), which keeps the computed height
// equal to the real one.
constexpr int kPad = ThemePalette::kSpaceMedium;
constexpr int kGap = ThemePalette::kSpaceTight;

// This text and the one below are measured in one function and shown in another, so both take them
// from here.
const QString kEditedNote =
    QStringLiteral("Local invoice was edited after the server copy. Confirm only if this is the same invoice.");
const QString kEmptyText =
    QStringLiteral("Master Review = 0. Run Safe Retry to confirm Sales/Service review is also cleared.");

QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// One line with two spare pixels, the same value textHeight() gives a text that fits on one line.
int lineHeight(const QFont &font)
{
    return QFontMetrics(font).lineSpacing() + 2;
}

// The height a wrapped label of this text takes at `width`. Thousands of
// rows are sized at once: a short text needs no measuring, and a longer one
// (mostly the few review reasons, repeated on many rows) is measured once
// per font and width.
int textHeight(const QFont &font, const QString &text, int width)
{
    const QFontMetrics metrics(font);
    // A line break rules out both shortcuts for single lines. For a text without one, 20
    // characters at a widest glyph of 15 pixels need at most 300, so at a width of 400 the answer
    // comes without shaping or the cache.
    const bool oneLine = !text.contains(QLatin1Char('\n'));
    // Short texts fit even at the font's widest glyph: no shaping needed.
    if (oneLine && text.size() * qint64(metrics.maxWidth()) <= width)
        return metrics.lineSpacing() + 2;
    // Shared by all calls and not locked, so this function belongs to the GUI thread.
    static QHash<QString, int> measured;
    // The text comes last in the key, so a bar inside it cannot be taken for a separator before
    // the width.
    const QString key = font.key() + QLatin1Char('|') + QString::number(width) + QLatin1Char('|') + text;
    const auto known = measured.constFind(key);
    if (known != measured.constEnd())
        return *known;
    // Keeps the cache bounded while widths change during resizing. It is emptied whole, and
    // dropped entries are simply measured again.
    if (measured.size() > 20000)
        measured.clear();
    int height = metrics.lineSpacing() + 2;
    if (!oneLine || metrics.horizontalAdvance(text) > width) {
        // The box is made so tall that the height never limits the wrapping, and at least one
        // pixel wide so that the rectangle stays valid.
        const QRect box = metrics.boundingRect(QRect(0, 0, qMax(1, width), 1 << 20), Qt::TextWordWrap, text);
        height = qMax(metrics.lineSpacing(), box.height()) + 2;
    }
    measured.insert(key, height);
    return height;
}

// Taken once from a sample button and then kept. fixedButton() forces the same height on the real
// buttons, so rows can be sized before any of them exists.
int buttonHeight()
{
    static const int height = QPushButton(QStringLiteral("Link")).sizeHint().height();
    return height;
}

// A card's column: its children one below the other.
struct Column {
    int total = 0;
    int count = 0;
    void add(int height)
    {
        total += height;
        ++count;
    }
    // Gaps lie only between rows: three rows totalling 60 give 60 + 2 * kPad + 2 * kGap. With no
    // rows the gap count stays at zero and only the padding is left.
    int height() const { return 2 * kPad + total + kGap * qMax(0, count - 1); }
};

// The width inside a card of a row `width` wide.
int innerWidth(int width)
{
    // Takes off the cell margin and the card padding on both sides, and stays at 1 when the row is
    // narrower than those.
    return qMax(1, width - 2 * CardPainter::kMargin - 2 * kPad);
}

// The label gets the very font it was measured with, and `width` must be the width the layout will
// give it; otherwise the wrapping differs from the fixed height.
QLabel *fixedText(const QString &text, const QString &objectName, const QFont &font, int width)
{
    QLabel *label = ServerSyncCards::text(text, objectName);
    label->setFont(font);
    label->setFixedHeight(textHeight(font, text, width));
    return label;
}

QPushButton *fixedButton(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setFixedHeight(buttonHeight());
    return button;
}

// Replaces the wider margins and the spacing of the general card with kPad and kGap, as Column
// assumes. `height` is that of the frame itself, without the cell margin.
QFrame *card(const QString &objectName, int height)
{
    QFrame *frame = ServerSyncCards::card(objectName);
    QVBoxLayout *layout = ServerSyncCards::column(frame);
    layout->setContentsMargins(kPad, kPad, kPad, kPad);
    layout->setSpacing(kGap);
    frame->setFixedHeight(height);
    return frame;
}

QLabel *chip(const QString &text, const QString &objectName, ThemeColor tint, ThemeColor border)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; border: 1px solid %3; border-radius: 8px; "
                                        "padding: 0 8px; }")
                             .arg(objectName, ThemePalette::css(tint), ThemePalette::css(border)));
    return label;
}

// Used for measuring and for showing. With 2 customers and 5 products created, the line begins
// "Master retry: 7 created".
QString masterRetryText(const LocalServerSyncResult &r)
{
    return QStringLiteral("Master retry: %1 created / %2 already linked / %3 review")
        .arg(r.customersCreated + r.productsCreated)
        .arg(r.customersExisting + r.productsExisting)
        .arg(r.customersReview + r.productsReview);
}

// Must match the conditions under which item() adds a button: a customer always gets the mobile
// button, any item with canAssignSyncSku the SKU button. Otherwise the reserved row and the real
// one part ways.
bool hasButtons(const LocalServerReviewItem &item)
{
    return item.kind == LocalServerReviewKind::customer || item.canAssignSyncSku;
}

// A candidate has two lines of text beside a button, so the taller side decides.
int candidateRowHeight(const QFont &font)
{
    return qMax(2 * lineHeight(font), buttonHeight());
}

// The rows of the nested card for an edited invoice: message, note and button. Both the height and
// the builder of the sales retry card use it, at the nested width.
Column editedColumn(const QString &message, const QFont &font, int width)
{
    Column edited;
    edited.add(textHeight(font, message, width));
    edited.add(textHeight(font, kEditedNote, width));
    edited.add(buttonHeight());
    return edited;
}

} // namespace

// Answers the bill number when a message reports a sale that differs from its server copy, and
// nothing otherwise. Both the wording and the leading number must match; salesRetry() offers the
// update button only for messages that pass.
std::optional<QString> ServerSyncReviewCards::editedSaleBillNumber(const QString &message)
{
    if (!message.contains(QLatin1String("Server bill number already exists with different data")) &&
        !message.contains(QLatin1String("local source record changed after an earlier sync")))
        return std::nullopt;
    // "BILL-2024_07: Server bill number already exists with different data" gives "BILL-2024_07".
    // A message that starts with another prefix, or lacks the colon and space after the number,
    // gives nothing.
    static const QRegularExpression bill(QStringLiteral("^((?:BILL|GST)-[A-Za-z0-9_-]+): "));
    const QRegularExpressionMatch match = bill.match(message.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Wraps a card for its list row. Half a margin above and below adds up to a full one between
// neighbouring cards, and the stretch takes up spare height so that the card stays at the top.
QWidget *ServerSyncReviewCards::inCell(QFrame *card)
{
    auto *cell = new QWidget;
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(CardPainter::kMargin, CardPainter::kMargin / 2, CardPainter::kMargin,
                               CardPainter::kMargin / 2);
    layout->addWidget(card);
    layout->addStretch(1);
    return cell;
}

// The height of the list row for an item, margin included. The rows are added in the order item()
// creates them, under the same conditions.
int ServerSyncReviewCards::itemHeight(const LocalServerReviewItem &item, const QFont &font, int width)
{
    const QFont bold = boldOf(font);
    const int inner = innerWidth(width);
    const int line = lineHeight(font);
    Column column;
    column.add(line + ThemePalette::kSpaceSmall); // the chips
    column.add(textHeight(bold, item.title, inner));
    column.add(textHeight(font, item.detail, inner));
    column.add(textHeight(font, item.reason, inner));
    if (hasButtons(item))
        column.add(buttonHeight());
    if (!item.candidates.isEmpty()) {
        column.add(textHeight(bold, QStringLiteral("Possible server match"), inner));
        // Only the first kShownCandidates get a row of their own. Two candidates more than that
        // add a single line, which item() fills with "+ 2 more matching server records".
        const int shown = qMin<int>(kShownCandidates, item.candidates.size());
        const int candidateRow = candidateRowHeight(font);
        for (int i = 0; i < shown; ++i)
            column.add(candidateRow);
        if (item.candidates.size() > kShownCandidates)
            column.add(line);
    }
    return column.height() + CardPainter::kMargin;
}

// Builds the card that itemHeight() measured, so `font` and `width` must be the ones given there.
// The click handlers hold their own copies of the actions, the item and the candidate and do not
// depend on the caller's objects staying alive.
QFrame *ServerSyncReviewCards::item(const LocalServerReviewItem &item, const QFont &font, int width,
                                    const Actions &actions)
{
    const QFont bold = boldOf(font);
    const int inner = innerWidth(width);
    QFrame *frame = card(QStringLiteral("review-card"), itemHeight(item, font, width) - CardPainter::kMargin);
    QVBoxLayout *column = ServerSyncCards::column(frame);

    const bool customer = item.kind == LocalServerReviewKind::customer;
    auto *chipRow = new QWidget(frame);
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->addWidget(chip(customer ? QStringLiteral("Customer") : QStringLiteral("Product"),
                          QStringLiteral("review-kind"), ThemeColor::InfoTint, ThemeColor::InfoBorder));
    chips->addWidget(chip(QStringLiteral("⚠ Needs Review"), QStringLiteral("review-needs"), ThemeColor::WarningTint,
                          ThemeColor::WarningBorder));
    chips->addStretch(1);
    // The same sum as the first row in itemHeight().
    chipRow->setFixedHeight(lineHeight(font) + ThemePalette::kSpaceSmall);
    column->addWidget(chipRow);

    column->addWidget(fixedText(item.title, QStringLiteral("review-title"), bold, inner));
    column->addWidget(fixedText(item.detail, QStringLiteral("review-detail"), font, inner));
    QLabel *reason = fixedText(item.reason, QStringLiteral("review-reason"), font, inner);
    reason->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(reason);

    if (hasButtons(item)) {
        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 0, 0, 0);
        if (customer) {
            QPushButton *mobile = fixedButton(QStringLiteral("Set / Correct Mobile"), QStringLiteral("set-mobile"));
            // Queued, so the action runs after the button has finished handling its click and may
            // then delete the card the button sits on. A call still waiting is dropped if the
            // context object is destroyed first.
            QObject::connect(
                mobile, &QPushButton::clicked, actions.context, [actions, item] { actions.setMobile(item); },
                Qt::QueuedConnection);
            buttons->addWidget(mobile);
        }
        if (item.canAssignSyncSku) {
            QPushButton *assign = fixedButton(QStringLiteral("Assign Safe Sync SKU"), QStringLiteral("assign-sku"));
            QObject::connect(
                assign, &QPushButton::clicked, actions.context, [actions, item] { actions.assignSku(item); },
                Qt::QueuedConnection);
            buttons->addWidget(assign);
        }
        buttons->addStretch(1);
        column->addLayout(buttons);
    }

    if (!item.candidates.isEmpty()) {
        column->addWidget(
            fixedText(QStringLiteral("Possible server match"), QStringLiteral("candidates-heading"), bold, inner));
        for (const LocalServerReviewCandidate &candidate : item.candidates.mid(0, kShownCandidates)) {
            auto *row = new QWidget(frame);
            row->setObjectName(QStringLiteral("candidate-row"));
            row->setFixedHeight(candidateRowHeight(font));
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            QLabel *title = ServerSyncCards::text(candidate.title, QStringLiteral("candidate-title"));
            // Wrapping is off for both lines, because the row reserves exactly one line for the
            // title and one for the detail.
            title->setWordWrap(false);
            QLabel *detail = ServerSyncCards::text(candidate.detail, QStringLiteral("candidate-detail"));
            detail->setWordWrap(false);
            detail->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
            texts->addWidget(title);
            texts->addWidget(detail);
            rowLayout->addLayout(texts, 1);
            QPushButton *link = fixedButton(QStringLiteral("Link"), QStringLiteral("candidate-link"));
            QObject::connect(
                link, &QPushButton::clicked, actions.context,
                [actions, item, candidate] { actions.link(item, candidate); }, Qt::QueuedConnection);
            rowLayout->addWidget(link);
            column->addWidget(row);
        }
        if (item.candidates.size() > kShownCandidates) {
            QLabel *more = ServerSyncCards::text(
                QStringLiteral("+ %1 more matching server records").arg(item.candidates.size() - kShownCandidates),
                QStringLiteral("more-candidates"));
            more->setFixedHeight(lineHeight(font));
            column->addWidget(more);
        }
    }
    // Takes up leftover height so that the rows keep their sizes and stay at the top.
    column->addStretch(1);
    return frame;
}

int ServerSyncReviewCards::emptyHeight(const QFont &font, int width)
{
    Column column;
    // The icon is as wide as the font is high and stands beside the text, so its width and one gap
    // are taken off. empty() subtracts the same amount.
    column.add(textHeight(font, kEmptyText, innerWidth(width) - QFontMetrics(font).height() - kGap));
    return column.height() + CardPainter::kMargin;
}

// The card for a review list without items: an icon with the text next to it, aligned to the top
// so that it stays by the first line when the text wraps.
QFrame *ServerSyncReviewCards::empty(const QFont &font, int width)
{
    const int iconSize = QFontMetrics(font).height();
    QFrame *frame = card(QStringLiteral("review-empty"), emptyHeight(font, width) - CardPainter::kMargin);
    auto *line = new QHBoxLayout;
    line->setSpacing(kGap);
    line->addWidget(MaterialIcons::label(QStringLiteral("check_circle"), ThemePalette::color(ThemeColor::Success),
                                         iconSize, QStringLiteral("✓"), frame),
                    0, Qt::AlignTop);
    line->addWidget(
        fixedText(kEmptyText, QStringLiteral("review-empty-text"), font, innerWidth(width) - iconSize - kGap), 1);
    ServerSyncCards::column(frame)->addLayout(line);
    return frame;
}

int ServerSyncReviewCards::masterRetryHeight(const LocalServerSyncResult &result, const QFont &font, int width)
{
    Column column;
    column.add(textHeight(font, masterRetryText(result), innerWidth(width)));
    return column.height() + CardPainter::kMargin;
}

QFrame *ServerSyncReviewCards::masterRetry(const LocalServerSyncResult &result, const QFont &font, int width)
{
    QFrame *frame = card(QStringLiteral("master-retry"), masterRetryHeight(result, font, width) - CardPainter::kMargin);
    ServerSyncCards::column(frame)->addWidget(
        fixedText(masterRetryText(result), QStringLiteral("master-retry-text"), font, innerWidth(width)));
    return frame;
}

int ServerSyncReviewCards::salesRetryHeight(const LocalServerTransactionSyncResult &result, const QFont &font,
                                            int width)
{
    const int inner = innerWidth(width);
    Column column;
    column.add(lineHeight(font)); // the title
    // One line each for the created, already synced and review counts that salesRetry() writes.
    for (int i = 0; i < 3; ++i)
        column.add(lineHeight(font));
    for (const QString &message : result.reviewDetails.mid(0, ServerSyncCards::kShownMessages)) {
        // An edited invoice is a card inside the card. Its text is narrower by the inner padding
        // on both sides, and its whole height, own padding included, counts as one row of the
        // outer column.
        if (editedSaleBillNumber(message))
            column.add(editedColumn(message, font, inner - 2 * kPad).height());
        else
            column.add(textHeight(font, message, inner));
    }
    return column.height() + CardPainter::kMargin;
}

// Builds the card measured by salesRetryHeight(): the title, three counts and at most the first 20
// messages. A plain message becomes a label; one that editedSaleBillNumber() recognises becomes a
// nested warning card with an update button.
QFrame *ServerSyncReviewCards::salesRetry(const LocalServerTransactionSyncResult &result, const QFont &font, int width,
                                          const Actions &actions)
{
    const int inner = innerWidth(width);
    const int line = lineHeight(font);
    const LocalServerTransactionSyncResult &r = result;
    QFrame *frame = card(QStringLiteral("sales-retry"), salesRetryHeight(result, font, width) - CardPainter::kMargin);
    QVBoxLayout *column = ServerSyncCards::column(frame);
    QLabel *title =
        ServerSyncCards::text(QStringLiteral("Sales / Service retry"), QStringLiteral("result-title"), true);
    title->setFixedHeight(line);
    column->addWidget(title);
    for (const QString &text : {QStringLiteral("Created: %1").arg(r.jobCardsCreated + r.salesCreated),
                                QStringLiteral("Already Synced: %1").arg(r.jobCardsExisting + r.salesExisting),
                                QStringLiteral("Needs Review: %1").arg(r.jobCardsReview + r.salesReview)}) {
        QLabel *label = ServerSyncCards::text(text, QStringLiteral("result-line"));
        label->setFixedHeight(line);
        column->addWidget(label);
    }
    for (const QString &message : r.reviewDetails.mid(0, ServerSyncCards::kShownMessages)) {
        const std::optional<QString> bill = editedSaleBillNumber(message);
        if (!bill) {
            column->addWidget(fixedText(message, QStringLiteral("review-message"), font, inner));
            continue;
        }
        // The same width as in salesRetryHeight(). No cell margin is taken off, as the nested card
        // is not wrapped by inCell().
        const int nested = inner - 2 * kPad;
        QFrame *edited = card(QStringLiteral("edited-invoice"), editedColumn(message, font, nested).height());
        // Replaces the normal style that card() has just set with the warning colours, so it must
        // come after that call.
        edited->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("edited-invoice"), ThemeColor::WarningTint,
                                                      ThemeColor::WarningBorder));
        QVBoxLayout *inside = ServerSyncCards::column(edited);
        inside->addWidget(fixedText(message, QStringLiteral("edited-message"), font, nested));
        inside->addWidget(fixedText(kEditedNote, QStringLiteral("edited-note"), font, nested));
        QPushButton *update =
            fixedButton(QStringLiteral("Update Server from Local"), QStringLiteral("update-server-from-local"));
        const QString number = *bill;
        // Passes on only the bill number, held by value, and queued like the buttons in item(), so
        // that the action may replace this card.
        QObject::connect(
            update, &QPushButton::clicked, actions.context, [actions, number] { actions.updateSale(number); },
            Qt::QueuedConnection);
        auto *buttonRow = new QHBoxLayout;
        buttonRow->addWidget(update);
        buttonRow->addStretch(1);
        inside->addLayout(buttonRow);
        column->addWidget(edited);
    }
    column->addStretch(1);
    return frame;
}

} // namespace erp
