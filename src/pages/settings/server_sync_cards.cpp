/*
 * Builds the styled frames, labels and figure cards that the sync pages put together. A card is a
 * frame with a vertical layout, which column() hands back so that callers can append rows;
 * figure() and result() are themselves built from card(), column() and text(). Nothing is
 * remembered between calls, and labels start without a parent until a layout takes them in.
 */
#include "pages/settings/server_sync_cards.h"

#include "widgets/theme_palette.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace erp {

QFrame *ServerSyncCards::card(const QString &objectName, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setStyleSheet(ThemePalette::cardStyle(objectName));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceMedium);
    layout->setSpacing(ThemePalette::kSpaceTight);
    return frame;
}

QVBoxLayout *ServerSyncCards::column(QFrame *card)
{
    // The cast is unchecked. It holds because card() installs a QVBoxLayout, so pass only frames
    // that came from there.
    return static_cast<QVBoxLayout *>(card->layout());
}

QLabel *ServerSyncCards::text(const QString &text, const QString &objectName, bool bold)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // Record data and messages are shown literally; with Qt's automatic detection, text that looks
    // like HTML would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QFrame *ServerSyncCards::figure(const QString &objectName, const QString &label, qint64 value, const QString &note)
{
    QFrame *frame = card(objectName);
    QVBoxLayout *layout = column(frame);
    QLabel *caption = text(label, QStringLiteral("metric-label"));
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(caption);
    auto *figure = new QLabel(QString::number(value));
    figure->setObjectName(QStringLiteral("metric-value"));
    ThemePalette::applyFont(figure, ThemeFont::MetricValue, true);
    layout->addWidget(figure);
    if (!note.isEmpty()) {
        QLabel *small = text(note, QStringLiteral("metric-note"));
        small->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        layout->addWidget(small);
    }
    return frame;
}

QFrame *ServerSyncCards::result(const QString &objectName, const QString &title, const QStringList &lines,
                                const QStringList &messages)
{
    QFrame *frame = card(objectName);
    QVBoxLayout *layout = column(frame);
    layout->addWidget(text(title, QStringLiteral("result-title"), true));
    for (const QString &line : lines)
        layout->addWidget(text(line, QStringLiteral("result-line")));
    // Without messages the card ends after the count lines, with no heading over an empty list.
    if (messages.isEmpty())
        return frame;
    layout->addSpacing(ThemePalette::kSpaceSmall);
    layout->addWidget(text(QStringLiteral("Review details"), QStringLiteral("review-details"), true));
    for (const QString &message : messages.mid(0, kShownMessages)) {
        QLabel *line = text(message, QStringLiteral("review-message"));
        line->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        layout->addWidget(line);
    }
    // With 23 messages the loop above lists 20 and this row reads "+ 3 more"; with exactly 20
    // there is no such row.
    if (messages.size() > kShownMessages)
        layout->addWidget(
            text(QStringLiteral("+ %1 more").arg(messages.size() - kShownMessages), QStringLiteral("review-more")));
    return frame;
}

} // namespace erp
