/*
 * Shows a modal summary of the automatic sync and fills in its review rows later. The constructor
 * lays out the fixed lines and leaves an empty column, m_reviews, inside the scroll area.
 * loadReviews queues the caller's read on the event loop, and showReviews then appends a label for
 * each row, with a button below it for outbox rows. A click only emits checkResolvedRequested, so
 * a listener has to do the check.
 */
#include "widgets/sync_details_dialog.h"

#include "widgets/theme_palette.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kMinimumWidth = ThemePalette::kNarrowDialogWidth;
constexpr int kMinimumListHeight = 320;
constexpr int kMaximumListHeight = 480;

// The parent owns the label. Wrapping lets a long message grow downwards, and the text can be
// selected with the mouse for copying.
QLabel *textLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

SyncDetailsDialog::SyncDetailsDialog(const Summary &summary, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sync-details-dialog"));
    setWindowTitle(QStringLiteral("Automatic sync"));
    setModal(true);
    setMinimumWidth(kMinimumWidth);

    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Wide enough for a review line on one or two lines, tall enough to
    // show several of them without scrolling.
    scroll->setMinimumSize(ThemePalette::kNoticeMaxWidth, kMinimumListHeight);
    scroll->setMaximumHeight(kMaximumListHeight);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(ThemePalette::kSpaceSmall);
    column->addWidget(textLine(summary.statusText, content));
    column->addWidget(textLine(QStringLiteral("Download review: %1").arg(summary.downloadReviewCount), content));
    // An empty time reads "Last download: Not completed".
    column->addWidget(textLine(QStringLiteral("Last download: ") + (summary.lastDownloadCompleted.isEmpty()
                                                                        ? QStringLiteral("Not completed")
                                                                        : summary.lastDownloadCompleted),
                               content));
    auto *note = textLine(kNote, content);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(note);
    // Created without a parent: addLayout below ties it to the content widget, which is where
    // showReviews gets the parent for its rows.
    m_reviews = new QVBoxLayout;
    m_reviews->setSpacing(ThemePalette::kSpaceTight);
    column->addLayout(m_reviews);
    // Lines start at the top; wrapped lines take the whole width.
    column->addStretch(1);
    // The content goes in only after its layout is set, so the scroll area can size it from that
    // layout.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("sync-details-close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    outer->addLayout(buttons);
}

// Only Download counts as the server's side; any other source reads "Local". A Download row for
// "invoice" with id 7 and message "changed" gives "Server invoice #7: changed".
QString SyncDetailsDialog::reviewLine(const SyncReviewRow &row)
{
    const QString origin =
        row.source == SyncReviewSource::Download ? QStringLiteral("Server ") : QStringLiteral("Local ");
    return origin + row.entity + QStringLiteral(" #") + QString::number(row.id) + QStringLiteral(": ") + row.message;
}

// Reads the texts back from the labels, so the result is what the dialog displays; the buttons add
// nothing to it.
QStringList SyncDetailsDialog::reviewLines() const
{
    QStringList lines;
    for (const QLabel *label : m_lines)
        lines << label->text();
    return lines;
}

void SyncDetailsDialog::loadReviews(std::function<QList<SyncReviewRow>()> read)
{
    const QPointer<SyncDetailsDialog> self(this);
    // A zero timer runs on a later pass of the event loop. The read itself still runs on the
    // dialog's thread and holds up the window until it returns. With the dialog as context, the
    // call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [self, read = std::move(read)] {
        if (!self)
            return;
        // An exception must not escape into Qt's event loop. An empty `read` also ends here, as
        // std::bad_function_call. A failed read never reaches showReviews, so reviewsLoaded()
        // stays false.
        try {
            self->showReviews(read());
        } catch (const std::exception &error) {
            // The dialog still shows the status; the list stays empty.
            qWarning().noquote() << QString::fromUtf8(error.what());
        }
    });
}

// Rows are appended to those already there, not exchanged for them.
void SyncDetailsDialog::showReviews(const QList<SyncReviewRow> &rows)
{
    QWidget *host = m_reviews->parentWidget();
    for (const SyncReviewRow &row : rows) {
        auto *line = textLine(reviewLine(row), host);
        line->setObjectName(QStringLiteral("sync-review-line"));
        m_reviews->addWidget(line);
        m_lines << line;
        if (row.source != SyncReviewSource::Outbox)
            continue;
        auto *check = new QPushButton(QStringLiteral("Check resolved"), host);
        check->setObjectName(QStringLiteral("check-resolved-%1-%2").arg(row.entity).arg(row.id));
        check->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // Copies for the click handler, since the list behind `row` may be gone by the time the
        // button is pressed.
        const QString entity = row.entity;
        const qint64 id = row.id;
        connect(check, &QPushButton::clicked, this, [this, entity, id] { Q_EMIT checkResolvedRequested(entity, id); });
        m_reviews->addWidget(check, 0, Qt::AlignLeft);
    }
    // Set for an empty list too, so "nothing to review" differs from "not read yet".
    m_loaded = true;
}

} // namespace erp

#include "moc_sync_details_dialog.cpp"
