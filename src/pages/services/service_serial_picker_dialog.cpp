/*
 * A modal-style picker that lets the user search serial records and keep one as the choice. Typed
 * text goes into m_query, which the model's fetch callback reads whenever it asks the store for a
 * page, so each edit must store the text before reloading the model. Clicks on the list pass
 * through choose(), which copies the row into m_choice and hands its id to the model for marking.
 * refresh() then brings the list, the empty text, the SELECT button and the highlighted row into
 * line with the model and m_choice. The choice lives apart from the listed rows, so it stays
 * through a new search.
 */
#include "pages/services/service_serial_picker_dialog.h"

#include "database/service/service_serial_search_store.h"
#include "pages/services/service_serial_list_model.h"
#include "utils/row_value.h"
#include "widgets/button_roles.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

ServiceSerialPickerDialog::ServiceSerialPickerDialog(Database &database, std::optional<Row> current, QWidget *parent)
    : QDialog(parent), m_choice(std::move(current))
{
    setObjectName(QStringLiteral("service-serial-picker"));
    setWindowTitle(QStringLiteral("Select Service Product / Serial"));
    auto *layout = new QVBoxLayout(this);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(MaterialIcons::label(QStringLiteral("qr_code_scanner"),
                                             ThemePalette::color(ThemeColor::Primary), 24, QString(), this));
    auto *title = new QLabel(QStringLiteral("Select Service Product / Serial"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *content = new QWidget(this);
    // The fixed size keeps the dialog from changing shape when refresh() swaps the list for the
    // empty text.
    content->setFixedSize(800, 520);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    auto *searchLabel = new QLabel(QStringLiteral("Search Product / Serial / Barcode"), content);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("serial-search"));
    m_search->setPlaceholderText(QStringLiteral("Type at least part of the product or serial"));
    searchLabel->setBuddy(m_search);
    body->addWidget(searchLabel);
    body->addWidget(m_search);
    auto *note = new QLabel(QStringLiteral("Service can select AVAILABLE or SOLD/customer-owned devices."), content);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    body->addWidget(note);

    // The lambda keeps its own copy of the store, since this local ends with the constructor. It
    // reads m_query through the dialog at each call, so a reload uses the text typed last.
    ServiceSerialSearchStore store(database);
    m_model = new ServiceSerialListModel(
        [store, this](int offset, int limit) { return store.page(m_query, offset, limit); }, this);
    m_list = new QListView(content);
    m_list->setObjectName(QStringLiteral("serial-list"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(2);
    body->addWidget(m_list, 1);
    m_empty = new QLabel(kNoMatches, content);
    m_empty->setAlignment(Qt::AlignCenter);
    // List and empty text have the same stretch. As refresh() shows just one of them, the visible
    // one takes the whole space below the note.
    body->addWidget(m_empty, 1);
    layout->addWidget(content);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_select = new QPushButton(QStringLiteral("SELECT"), this);
    ButtonRoles::set(m_select, ButtonRole::Primary);
    FilledButton::setIcon(m_select, QStringLiteral("check"));
    m_select->setObjectName(QStringLiteral("select-serial"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_select);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepts only with a choice at hand, so a caller that sees Accepted finds choice() filled.
    // refresh() also disables the button while there is none.
    connect(m_select, &QPushButton::clicked, this, [this] {
        if (m_choice)
            accept();
    });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    // The text must be stored before reload(), because the fetch callback reads m_query. m_choice
    // is left alone, so SELECT stays enabled even when the chosen record does not match the new
    // search.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        m_model->reload();
        refresh();
    });
    // Both signals are connected before the first fetch below, so rows that arrive then already
    // update the view.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { refresh(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { refresh(); });

    // The starting choice is marked before the first page is fetched; without a choice the id is
    // 0, which the model takes as none.
    m_model->setChosenId(m_choice ? RowValue::integer(*m_choice, QStringLiteral("id")) : 0);
    if (m_model->canFetchMore({}))
        m_model->fetchMore({});
    m_search->setFocus();
    refresh();
}

ServiceSerialPickerDialog::~ServiceSerialPickerDialog() = default;

// Rows outside the loaded range change nothing: with 20 rows loaded, 0 to 19 are taken, while -1
// and 20 return with the earlier choice kept.
void ServiceSerialPickerDialog::choose(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_choice = m_model->rowAt(row);
    // The model's id must follow m_choice before refresh() runs, as refresh() looks up the row to
    // highlight by chosenId().
    m_model->setChosenId(RowValue::integer(*m_choice, QStringLiteral("id")));
    refresh();
}

void ServiceSerialPickerDialog::refresh()
{
    // An empty model may still have a page to give, for example after a reload, so one is fetched
    // before the list is judged empty. Inserted rows call refresh() again from within fetchMore();
    // that inner call finds rows present and does not fetch.
    if (m_model->rowCount() == 0 && m_model->canFetchMore({}))
        m_model->fetchMore({});
    const bool none = m_model->rowCount() == 0;
    m_list->setVisible(!none);
    m_empty->setVisible(none);
    m_select->setEnabled(m_choice.has_value());
    const qint64 chosen = m_model->chosenId();
    // Only rows loaded so far are searched. A chosen record on a later page is not highlighted
    // until its page arrives and rowsInserted runs this again. An id of 0 matches no row and falls
    // through to clearing the selection.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (chosen > 0 && RowValue::integer(m_model->rowAt(row), QStringLiteral("id")) == chosen) {
            m_list->setCurrentIndex(m_model->index(row, 0));
            return;
        }
    }
    m_list->clearSelection();
}

} // namespace erp

#include "moc_service_serial_picker_dialog.cpp"
