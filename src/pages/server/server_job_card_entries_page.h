#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_job_card_rules.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <nlohmann/json.hpp>

class QLabel;
class QVBoxLayout;

namespace erp {

class JobCardLineDialog;

// The parts and labour of a job card just created on the company server.
// Each line is added through its dialog, one request each, and listed as the
// server stored it; the page lists what was added on this visit only and
// never reloads (leaving it keeps the lines on the server).
class ServerJobCardEntriesPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    ServerJobCardEntriesPage(OstrelServerConfig config, OstrelServerSession session, qint64 jobCardId,
                             QString jobCardNumber, OstrelApiClient client,
                             ServerJobCardClock clock = ServerJobCardClock(), QWidget *parent = nullptr);

    // Picks a server product, then prices it in the part dialog.
    void _addPart();
    // Opens the labour dialog.
    void _addLabour();

    qsizetype partsAdded() const { return m_parts.size(); }
    qsizetype labourAdded() const { return m_labour.size(); }

Q_SIGNALS:
    // A part or labour dialog is open (the one open at a time).
    void dialogOpened(JobCardLineDialog *dialog);

private:
    void openDialog(JobCardLineDialog *dialog, bool part);
    void addRow(bool part, const nlohmann::ordered_json &line);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    qint64 m_jobCardId;
    OstrelApiClient m_client;
    ServerJobCardClock m_clock;
    QList<nlohmann::ordered_json> m_parts;
    QList<nlohmann::ordered_json> m_labour;
    QLabel *m_partsHeading = nullptr;
    QVBoxLayout *m_partRows = nullptr;
    QLabel *m_labourHeading = nullptr;
    QVBoxLayout *m_labourRows = nullptr;
};

} // namespace erp
