#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "data/api/v9_module.h"
#include "pages/server/server_reading_page.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace erp {

class LoadState;
class ServerModuleRowModel;

// The records of one version-9 module on the company server, 100 at a time,
// with the module's optional record-ID filters and, for a module that is not
// for all-branches users only, a branch filter. A tapped row opens its
// detail; "Create" opens the module's form with the applied filters filled
// in; the report buttons open the module's reports. In picker mode the page
// instead closes with the tapped row (a QVariant holding its JSON object).
class ServerModuleListPage : public QWidget, public StackedPage, public ServerReadingPage {
    Q_OBJECT

public:
    // No client: the page makes a plain one of its own.
    ServerModuleListPage(OstrelServerConfig config, OstrelServerSession session, V9Module module,
                         std::optional<OstrelApiClient> client = std::nullopt,
                         QMap<QString, QString> initialFilters = {}, bool picker = false, QWidget *parent = nullptr);

    // "Apply filters" and the refresh button: checks the filters and loads
    // the first page for them. Ignored while a load runs.
    void reload();
    // "Load more records": the next page for the filters of the last reload.
    void loadMore();
    // The tapped card at this position of the shown rows.
    void openRow(int shown);
    // "Create" ("Mark attendance" for attendance).
    void create();

    bool hasMore() const;
    int loadedCount() const;
    int shownCount() const;
    // The query of the last reload that passed its checks.
    const QList<QPair<QString, QString>> &appliedQuery() const { return m_applied; }

    // The row a picker's result carries.
    static nlohmann::ordered_json rowOf(const QVariant &result);

Q_SIGNALS:
    // A load ended, with or without rows.
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load(bool reset);
    void applyState();
    void openReport(const QString &path, const QString &title);
    bool allowed() const;

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    V9Module m_module;
    OstrelApiClient m_client;
    bool m_picker = false;
    bool m_shown = false;
    QList<QPair<QString, QString>> m_applied;
    QToolButton *m_refresh = nullptr;
    QLineEdit *m_branch = nullptr;
    QList<QPair<QString, QLineEdit *>> m_filters;
    QPushButton *m_apply = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_create = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    LoadState *m_rows = nullptr;
    QListView *m_list = nullptr;
    ServerModuleRowModel *m_model = nullptr;
    QPushButton *m_moreButton = nullptr;
};

} // namespace erp
