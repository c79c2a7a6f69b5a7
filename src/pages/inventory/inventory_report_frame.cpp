/*
 * Builds the widget tree that a report page fills in, and drives the reads of a report that hands
 * over a BackgroundReport. A full load and a filter change both end in startRead, which makes the
 * read from the current controls, runs it through BackgroundRead and, on success, hands the
 * figures back to the report. The first page travels with them and waits in m_firstPage until the
 * model asks shownRows for offset 0; later pages go straight to the report. m_loaded, m_refilter
 * and the state of m_body decide whether a filter change reads now, waits for the running load or
 * does nothing. Resizes and new rows end in fitHead, which decides whether the head scrolls away.
 */
#include "pages/inventory/inventory_report_frame.h"

#include "pages/inventory/inventory_report_model.h"
#include "widgets/app_bar.h"
#include "widgets/background_read.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

// loadReport and applyFilter are pure virtual, so nothing here may call them while the page is
// being built; the signals reach them later through lambdas. The page starts in the loading state
// without starting a load, so a report has to begin one itself.
InventoryReportFrame::InventoryReportFrame(const QString &objectName, const QString &title, const QString &searchHint,
                                           const QString &filterLabel,
                                           const QList<std::pair<QString, QString>> &filters, const QString &emptyText,
                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    m_bar = new AppBar(title, this);
    m_bar->setFilled(ThemePalette::color(ThemeColor::Primary));
    m_refresh = new QToolButton(m_bar);
    m_refresh->setObjectName(QStringLiteral("refresh-report"));
    m_refresh->setToolTip(QStringLiteral("Refresh Report"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::OnPrimary)));
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadReport(); });
    m_bar->addAction(m_refresh);

    m_cards = new QWidget(this);
    new WrapLayout(m_cards, ThemePalette::kSpaceSmall);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("report-search"));
    m_search->setPlaceholderText(searchHint);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(360);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextMuted)),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });

    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("report-filter"));
    m_filter->setAccessibleName(filterLabel);
    m_filter->setToolTip(filterLabel);
    m_filter->setMinimumWidth(190);
    // The label is what the user reads; the code goes along as item data, which filterCode
    // returns.
    for (const auto &[code, label] : filters)
        m_filter->addItem(label, code);
    // Connected after the items are in: the first addItem moves the current index from -1 to 0 and
    // would otherwise call applyFilter during construction. An index of -1 means no choice and
    // filters nothing.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            applyFilter();
    });

    m_controls = new QHBoxLayout;
    m_controls->addWidget(m_search);
    auto *filterCaption = new QLabel(filterLabel, this);
    filterCaption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    m_controls->addWidget(filterCaption);
    m_controls->addWidget(m_filter);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("report-count"));
    ThemePalette::applyFont(m_count, ThemeFont::CardHeading, true);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("report-table"));
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, &InventoryReportFrame::followTable);
    // The columns fit the rows in view; rows shown before the table had its
    // height were measured against none, so it measures again once it has.
    m_table->viewport()->installEventFilter(this);

    m_body = new LoadState(this);
    m_body->setEmptyText(emptyText);
    m_body->setContent(m_table);

    m_head = new QWidget(this);
    auto *head = new QVBoxLayout(m_head);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(ThemePalette::kSpaceMedium);
    head->addWidget(m_cards);
    head->addLayout(m_controls);
    m_notes = new QVBoxLayout;
    m_notes->setContentsMargins(0, 0, 0, 0);
    head->addLayout(m_notes);
    head->addWidget(m_count);

    auto *scrolled = new QWidget(this);
    auto *content = new QVBoxLayout(scrolled);
    content->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                                ThemePalette::kSpaceMedium);
    content->setSpacing(ThemePalette::kSpaceMedium);
    content->addWidget(m_head);
    content->addWidget(m_body, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("report-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the view's size but does not shrink below its minimum, so the
    // minimum height fitHead gives m_body is what makes the page scrollable.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(scrolled);
    m_scroll->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_scroll, 1);
    setLoading(true);
}

QString InventoryReportFrame::countLine() const
{
    return m_count->text();
}

// Cards are found by their caption; an unknown label yields a null pointer from the hash and so an
// empty string.
QString InventoryReportFrame::cardValue(const QString &label) const
{
    const QLabel *value = m_cardValues.value(label);
    return value ? value->text() : QString();
}

void InventoryReportFrame::addNote(const QString &text, const QString &name)
{
    auto *note = new QLabel(text, this);
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    m_notes->addWidget(note);
}

// The caption is also the key for setCard and cardValue, so each card needs its own: a second card
// with the same label would take over the entry and leave the first one's value out of reach.
void InventoryReportFrame::addCard(const QString &label, const QString &icon)
{
    auto *card = new QFrame(m_cards);
    card->setObjectName(QStringLiteral("report-card"));
    card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
    card->setMinimumWidth(180);
    auto *row = new QHBoxLayout(card);
    row->addWidget(MaterialIcons::label(icon, ThemePalette::color(ThemeColor::Primary), 26, QString(), card));
    auto *texts = new QVBoxLayout;
    auto *caption = new QLabel(label, card);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    auto *value = new QLabel(card);
    value->setObjectName(QStringLiteral("card-value"));
    ThemePalette::applyFont(value, ThemeFont::CardHeading, true);
    texts->addWidget(caption);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    m_cards->layout()->addWidget(card);
    m_cardValues.insert(label, value);
}

void InventoryReportFrame::setCard(const QString &label, const QString &value)
{
    if (QLabel *shown = m_cardValues.value(label))
        shown->setText(value);
}

// The view does not take ownership of the model, so the caller gives it a parent; readInBackground
// uses this frame.
void InventoryReportFrame::setModel(InventoryReportModel *model)
{
    m_model = model;
    m_table->setModel(model);
}

bool InventoryReportFrame::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

// A full load pairs true with false. showRows also takes the body out of loading, but the refresh
// button comes back through this call alone.
void InventoryReportFrame::setLoading(bool loading)
{
    m_refresh->setEnabled(!loading);
    // A load that ends without rows (a failure) shows what was shown before.
    if (loading)
        m_body->showLoading();
    else if (m_hasRows)
        m_body->showContent();
    else
        m_body->showEmpty();
}

// Covers filter reads as well as full loads, while isLoading tells of full loads. A report that
// has not called readInBackground has no m_read and gets false.
bool InventoryReportFrame::isReadingTotals() const
{
    return m_read && m_read->isRunning();
}

// Must come before loadInBackground or a filter change, since startRead uses both m_report and
// m_read. The model may ask for rows before m_report is set: shownRows answers with none until
// m_loaded is true.
void InventoryReportFrame::readInBackground(Database &database, const QStringList &titles,
                                            InventoryReportModel::CellOf cellOf, BackgroundReport report)
{
    setModel(new InventoryReportModel(
        titles, [this](int offset, int limit) { return shownRows(offset, limit); }, std::move(cellOf), this));
    m_report = std::move(report);
    m_read = new BackgroundRead(database, this);
}

void InventoryReportFrame::loadInBackground()
{
    setLoading(true);
    startRead(true);
}

// During a full load the change is only noted, and startRead's answer picks it up. Without a
// successful full load there are no figures to filter, so nothing is read. Otherwise a new read
// starts, even if an earlier filter read is still running.
void InventoryReportFrame::filterInBackground()
{
    if (isLoading())
        m_refilter = true;
    if (isLoading() || !m_loaded)
        return;
    startRead(false);
}

Rows InventoryReportFrame::shownRows(int offset, int limit)
{
    if (!m_loaded)
        return Rows();
    // The first page came with the figures, read off the window's thread.
    if (offset == 0 && m_firstPage) {
        // Handed out once: moving from the optional leaves it engaged, so it is reset, and a later
        // request for offset 0 reads through the report's page.
        Rows rows = std::move(*m_firstPage);
        m_firstPage.reset();
        return rows;
    }
    return m_report.page(offset, limit);
}

void InventoryReportFrame::startRead(bool everything)
{
    // This read takes the controls as they are now.
    m_refilter = false;
    // Called here, on the window's thread, because it looks at the controls; the function it
    // returns runs on the pool and gets that thread's connection.
    std::function<BackgroundReport::Result(Database &)> read = m_report.read(everything);
    m_read->start([read = std::move(read)](Database &connection) { return std::any(read(connection)); },
                  // Only the newest read answers: BackgroundRead drops the others.
                  [this, everything](const std::any &result, const QString &error) {
                      // Comes before the error check so that a failed load also frees the refresh
                      // button, and before applyFilter below, because filterInBackground would see
                      // a load still running and merely set m_refilter again.
                      if (everything)
                          setLoading(false);
                      if (!error.isEmpty()) {
                          SnackBar::showError(this, m_report.failure + error);
                          return;
                      }
                      const auto &answer = std::any_cast<const BackgroundReport::Result &>(result);
                      if (everything) {
                          m_report.keepWhole(answer.figures);
                          m_loaded = true;
                      }
                      // The controls changed during the load, so this first page belongs to the
                      // old filter and is dropped. The whole report's figures are already kept and
                      // m_loaded is set, which lets applyFilter start a filter read; the exchange
                      // clears the flag so that this happens once.
                      if (std::exchange(m_refilter, false)) {
                          applyFilter();
                          return;
                      }
                      // Set before show, so that a model reset there finds the page in shownRows
                      // instead of reading it on the window's thread.
                      m_firstPage = answer.firstPage;
                      m_report.show(answer.figures);
                  });
}

// Remembers whether there are rows, because setLoading(false) goes back to the table or the empty
// line by m_hasRows after a later load fails.
void InventoryReportFrame::showRows(qint64 shown, const QString &countLine)
{
    m_count->setText(countLine);
    m_hasRows = shown > 0;
    if (m_hasRows)
        m_body->showContent();
    else
        m_body->showEmpty();
    fitHead();
}

void InventoryReportFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHead();
}

bool InventoryReportFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The view below the app bar settles after the page: fit to it then.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitHead();
    // Only a gain in height brings new rows into view: 0 to 400 measures again, 400 to 300 does
    // not. The slot is protected in QHeaderView, hence the call by name.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent *>(event)->oldSize().height() < static_cast<QResizeEvent *>(event)->size().height())
        // After the view has laid out its header for the new size; the
        // header's own pass keeps the last column stretched.
        QMetaObject::invokeMethod(m_table->horizontalHeader(), "resizeSections", Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// For example, on a page 900 high the limit is 300: a bar of 56 with a head of 260 makes 316 and
// is tall, with a head of 200 it makes 256 and stays. With a tall head the content exceeds the
// view by the head and one gap, so the page's maximum scroll leaves just the table with its
// margins.
void InventoryReportFrame::fitHead()
{
    const int below = m_scroll->viewport()->height();
    // The cards wrap: at this width they need this height, which no layout
    // above them asks for on its own.
    const int cardsHeight =
        m_cards->layout()->heightForWidth(m_scroll->viewport()->width() - 2 * ThemePalette::kPagePadding);
    m_cards->setMinimumHeight(cardsHeight);
    // Two gaps part the three fixed pieces: cards, controls and count line.
    int headHeight =
        cardsHeight + m_controls->sizeHint().height() + m_count->sizeHint().height() + 2 * ThemePalette::kSpaceMedium;
    // The notes wrap too, and take a gap of their own only when there are any.
    if (!m_notes->isEmpty()) {
        const int width = m_scroll->viewport()->width() - 2 * ThemePalette::kPagePadding;
        headHeight += (m_notes->hasHeightForWidth() ? m_notes->heightForWidth(width) : m_notes->sizeHint().height()) +
                      ThemePalette::kSpaceMedium;
    }
    // The app bar above counts: it is header to the user though it stays.
    m_tallHead = m_bar->height() + headHeight > height() / 3;
    // A tall head scrolls away: the table is then as tall as the whole view.
    // A short one stays, and the table takes what it leaves.
    m_body->setMinimumHeight(m_tallHead ? below - 2 * ThemePalette::kSpaceMedium : 0);
    // The head may have changed between tall and short, so the page's scroll position is set again
    // from where the table stands.
    followTable(m_table->verticalScrollBar()->value());
}

// The page has two positions and none between: with a tall head, a table scrolled by even one step
// sends it to its maximum, and a table back at 0 brings the head into view. A short head keeps it
// at 0.
void InventoryReportFrame::followTable(int tableScroll)
{
    QScrollBar *page = m_scroll->verticalScrollBar();
    page->setValue(m_tallHead && tableScroll > 0 ? page->maximum() : 0);
}

QString InventoryReportFrame::searchText() const
{
    return m_search->text();
}

QString InventoryReportFrame::filterCode() const
{
    return m_filter->currentData().toString();
}

} // namespace erp

#include "moc_inventory_report_frame.cpp"
