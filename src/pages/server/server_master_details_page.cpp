/*
 * Fetches one server record by kind and id and shows it as a name, an id and a grid of labelled
 * values. The constructor builds the fixed parts and queues the first reload; each successful load
 * stores the record and rebuilds the scrolled content from it. ServerPagedLoad reports every
 * change of the load through stateChanged, and applyState then sets the buttons from the loading
 * flag, the error text, the record and the account's permission. Editing pushes a form onto the
 * surrounding PageStack, whose callback loads the record again.
 */
#include "pages/server/server_master_details_page.h"

#include "data/api/ostrel_master_calls.h"
#include "data/api/ostrel_server_field.h"
#include "models/server/ostrel_json.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_master_edit_page.h"
#include "pages/server/server_master_texts.h"
#include "pages/server/server_paged_load.h"
#include "widgets/app_bar.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kLabelColumn = 165;

// Plain text format makes markup characters in a server value show as they are, and the word wrap
// keeps a long value from widening the page.
QLabel *selectable(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

// m_allowed is worked out from m_session rather than from the parameter, which has already been
// moved from. This relies on m_session being declared before m_allowed.
ServerMasterDetailsPage::ServerMasterDetailsPage(OstrelServerConfig config, OstrelServerSession session,
                                                 OstrelServerMaster::Kind kind, qint64 id, OstrelApiClient client,
                                                 QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_kind(kind), m_id(id),
      m_client(std::move(client)),
      m_allowed(OstrelServerMaster::allows(kind, m_session.user.role, m_session.user.permissions))
{
    setObjectName(QStringLiteral("server-master-details-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar =
        new AppBar(QStringLiteral("Server ") + ServerMasterTexts::kind(kind) + QStringLiteral(" Details"), this);
    m_refresh = ServerListWidgets::iconButton(QStringLiteral("details-refresh"), QStringLiteral("refresh"),
                                              QStringLiteral("Refresh details"), bar);
    connect(m_refresh, &QToolButton::clicked, this, &ServerMasterDetailsPage::reload);
    bar->addAction(m_refresh);
    m_edit = new QPushButton(QStringLiteral("Edit"), bar);
    m_edit->setObjectName(QStringLiteral("details-edit"));
    m_edit->setFlat(true);
    m_edit->setAutoDefault(false);
    m_edit->setIcon(MaterialIcons::icon(QStringLiteral("edit"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_edit, &QPushButton::clicked, this, &ServerMasterDetailsPage::edit);
    bar->addAction(m_edit);
    outer->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                             ThemePalette::kSpaceSmall);
    body->setSpacing(ThemePalette::kSpaceSmall);
    auto *line = new QLabel(QStringLiteral("Company server record"), this);
    line->setObjectName(QStringLiteral("details-source"));
    line->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    body->addWidget(line);
    m_progress = LoadState::busyBar(QStringLiteral("details-progress"), this);
    body->addWidget(m_progress);
    auto *errorRow = new QHBoxLayout;
    m_errorLabel = LoadState::errorLine(QStringLiteral("details-error"), this);
    errorRow->addWidget(m_errorLabel, 1);
    m_retry = new QPushButton(QStringLiteral("Retry details"), this);
    m_retry->setObjectName(QStringLiteral("details-retry"));
    m_retry->setAutoDefault(false);
    connect(m_retry, &QPushButton::clicked, this, &ServerMasterDetailsPage::reload);
    errorRow->addWidget(m_retry);
    body->addLayout(errorRow);
    outer->addLayout(body);
    // The load object drives the progress bar and error label it is given here, so both must exist
    // before this point.
    m_load = new ServerPagedLoad(QStringLiteral("Server details could not be loaded."), this);
    m_load->showOn(m_progress, m_errorLabel);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerMasterDetailsPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerMasterDetailsPage::loadFinished);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("details-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(m_scroll, 1);

    // Sets the buttons for the time before the first load: with no record yet, Edit is off.
    applyState();
    // The first load starts from the event loop, after the constructor has returned, so the
    // creator can still connect to loadFinished. With the page as context, nothing runs if it is
    // destroyed before then.
    QTimer::singleShot(0, this, &ServerMasterDetailsPage::reload);
}

void ServerMasterDetailsPage::reload()
{
    // begin must accept the run before the request is made; when it refuses, no call goes out.
    if (!m_load->begin(true))
        return;
    // A record already shown stays after a failed reload.
    m_load->follow<nlohmann::ordered_json>(OstrelMasterCalls::loadMaster(m_config, m_id, m_kind, m_session),
                                           [this](const nlohmann::ordered_json &record) {
                                               // The record is stored before showRecord, which
                                               // reads it from m_record. Only a successful answer
                                               // gets here, so a failure leaves both the record and
                                               // the content alone.
                                               m_record = record;
                                               showRecord();
                                               return false;
                                           });
}

void ServerMasterDetailsPage::edit()
{
    // The same conditions that enable the Edit button in applyState, tested again because edit is
    // public and can be called without the button. Keep the two in step.
    if (isLoading() || !m_record || !errorText().isEmpty() || !m_allowed)
        return;
    // The form can only open when the page sits directly in a PageStack; under another parent the
    // call does nothing.
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // The callback may run after this page has been destroyed, so it holds a guarded pointer
    // instead of a bare this.
    QPointer<ServerMasterDetailsPage> self(this);
    // The form receives its own copy of the record, so typing there changes nothing here. The
    // callback ignores the value it is handed and reloads in either case.
    stack->push(new ServerMasterEditPage(m_config, m_session, m_kind, m_client, *m_record),
                [self](const std::optional<QVariant> &) {
                    if (self)
                        self->reload();
                });
}

// Needs m_record to be set, as it is dereferenced without a check. The whole content is built anew
// on each call, so nothing of an earlier record remains in it.
void ServerMasterDetailsPage::showRecord()
{
    const nlohmann::ordered_json &record = *m_record;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceSmall);
    auto *heading = selectable(OstrelJson::field(record, "name"), QStringLiteral("details-name"), content);
    ThemePalette::applyFont(heading, ThemeFont::FormHeading, true);
    column->addWidget(heading);
    // Shows the id the page was opened with, not one read from the record.
    column->addWidget(selectable(QStringLiteral("Server ID: ") + QString::number(m_id),
                                 QStringLiteral("details-server-id"), content));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(ThemePalette::kSpaceMedium);
    grid->setVerticalSpacing(ThemePalette::kSpaceSmall);
    grid->setColumnMinimumWidth(0, kLabelColumn);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const OstrelServerField &field : OstrelServerField::fieldsOf(m_kind)) {
        auto *label = new QLabel(field.label, content);
        // The label is as wide as its column's minimum, so a long label wraps instead of pushing
        // the values to the right; the value column takes the remaining width.
        label->setFixedWidth(kLabelColumn);
        label->setWordWrap(true);
        QFont semiBold = label->font();
        semiBold.setWeight(QFont::DemiBold);
        label->setFont(semiBold);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        const nlohmann::ordered_json &value = OstrelJson::at(record, field.key.toUtf8().constData());
        // Only null becomes a dash. An empty string goes through textForm like other values, so
        // the two can be told apart.
        grid->addWidget(selectable(value.is_null() ? QStringLiteral("—") : OstrelJson::textForm(value),
                                   QStringLiteral("details-value-") + field.key, content),
                        row, 1);
        ++row;
    }
    column->addLayout(grid);
    column->addStretch(1);
    // Done last, once the layout is complete. The scroll area takes ownership of the new content
    // and deletes the one it held before.
    m_scroll->setWidget(content);
}

void ServerMasterDetailsPage::applyState()
{
    const bool loading = isLoading();
    m_refresh->setEnabled(!loading);
    // After a failed reload the old record is still in view, but Edit stays off for as long as the
    // error text stands.
    m_edit->setEnabled(!loading && m_record && errorText().isEmpty() && m_allowed);
    m_retry->setVisible(!errorText().isEmpty());
    m_retry->setEnabled(!loading);
}

} // namespace erp

#include "moc_server_master_details_page.cpp"
