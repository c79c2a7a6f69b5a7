#include "pages/server/server_entry_page.h"

#include "pages/server/server_entry_parts.h"
#include "widgets/page_stack.h"

#include <QPushButton>

namespace erp {

ServerEntryPage::ServerEntryPage(OstrelServerConfig config, OstrelServerSession session,
                                 std::optional<OstrelApiClient> client, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_client(std::move(client))
{}

std::optional<QVariant> ServerEntryPage::backResult() const
{
    if (m_done)
        return QVariant(true);
    if (m_locked)
        return QVariant(false);
    return std::nullopt;
}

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
    Q_EMIT saveFinished();
}

void ServerEntryPage::saveFailed(std::exception_ptr error)
{
    const ServerEntryParts::Failure failure = ServerEntryParts::failureOf(error);
    m_saving = false;
    m_error = failure.message;
    m_locked = failure.uncertain;
    applyState();
    Q_EMIT saveFinished();
}

void ServerEntryPage::finishWith(bool result)
{
    if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
        stack->finish(this, QVariant(result));
}

QPushButton *ServerEntryPage::checkRecordsButton(QWidget *form, const QString &name)
{
    auto *button = new QPushButton(QStringLiteral("Back — check server records"), form);
    button->setObjectName(name);
    button->hide();
    connect(button, &QPushButton::clicked, this, [this] { finishWith(false); });
    return button;
}

} // namespace erp
