/*
 * Holds the state of one server save and turns it into what the form's foot shows and how the page
 * closes. refuse(), startSaving(), saveConfirmed() and saveFailed() each change the flags or the
 * error text first and then call the derived form's applyState(), which therefore reads the new
 * state. addFoot() must have run before showFoot(), which uses the widgets made there.
 */
#include "pages/server/server_entry_page.h"

#include "widgets/load_state.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"

#include <QLabel>
#include <QPushButton>

namespace erp {

ServerEntryPage::ServerEntryPage(OstrelServerConfig config, OstrelServerSession session,
                                 std::optional<OstrelApiClient> client, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_client(std::move(client))
{}

// Closing with true or false follows the outcome of the save. A form that is neither saved nor
// locked answers nothing, even after a refusal or a certain failure.
std::optional<QVariant> ServerEntryPage::backResult() const
{
    if (m_done)
        return QVariant(true);
    if (m_locked)
        return QVariant(false);
    return std::nullopt;
}

// The client is made once and kept, so later calls get a copy of the same one.
OstrelApiClient ServerEntryPage::client()
{
    if (!m_client)
        m_client.emplace();
    return *m_client;
}

void ServerEntryPage::refuse(const QString &text)
{
    m_error = text;
    applyState();
}

void ServerEntryPage::startSaving()
{
    m_saving = true;
    m_error.clear();
    applyState();
}

void ServerEntryPage::saveConfirmed()
{
    m_saving = false;
    m_done = true;
    applyState();
    // Emitted after applyState(), so a listener already finds the form in its final state.
    Q_EMIT saveFinished();
}

void ServerEntryPage::saveFailed(std::exception_ptr error)
{
    const ServerEntryParts::Failure failure = ServerEntryParts::failureOf(error);
    m_saving = false;
    m_error = failure.message;
    // A failure known to have changed nothing leaves the form unlocked, so editable() holds again
    // and the user can correct and save once more.
    m_locked = failure.uncertain;
    applyState();
    Q_EMIT saveFinished();
}

void ServerEntryPage::finishWith(bool result)
{
    // Under any other parent nothing happens and the page stays open.
    if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
        stack->finish(this, QVariant(result));
}

void ServerEntryPage::addProduct()
{
    if (!editable())
        return;
    ServerEntryParts::pickRecord(this, m_config, m_session, OstrelServerMaster::products, client(),
                                 [this](const nlohmann::ordered_json &record) { appendProduct(record); });
}

void ServerEntryPage::addFoot(QWidget *form, QVBoxLayout *column, const QString &prefix, const QString &saveText)
{
    // Kept because the button's own text is replaced while saving; showFoot() puts it back from
    // here.
    m_saveText = saveText;
    m_errorLine = LoadState::errorLine(prefix + QStringLiteral("-error"), form);
    column->addWidget(m_errorLine);
    m_save = ServerEntryParts::saveButton(form, prefix + QStringLiteral("-save"), saveText);
    column->addWidget(m_save);
    m_checkRecords = new QPushButton(QStringLiteral("Back — check server records"), form);
    m_checkRecords->setObjectName(prefix + QStringLiteral("-check-records"));
    OutlinedButton::apply(m_checkRecords);
    m_checkRecords->hide();
    column->addWidget(m_checkRecords);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_checkRecords, &QPushButton::clicked, this, [this] { finishWith(false); });
}

void ServerEntryPage::showFoot()
{
    m_save->setEnabled(editable());
    ServerEntryParts::setSaving(m_save, m_saveText, m_saving);
    m_checkRecords->setVisible(m_locked);
    m_errorLine->setText(m_error);
    m_errorLine->setVisible(!m_error.isEmpty());
}

} // namespace erp

#include "moc_server_entry_page.cpp"
