#pragma once

#include "database/database_helper.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/data_connection_mode.h"

#include <QTemporaryDir>

namespace erp::test {

// A sync controller whose saved data connection mode lives in a folder of
// its own, switched between Local Only and the company server as the
// settings page switches it.
class ConnectionModeSync {
public:
    ConnectionModeSync(DatabaseHelper &helper, SessionContext &session)
        : m_controller(helper, session, options(m_folder))
    {}

    void choose(bool companyServer)
    {
        DataConnectionMode(modePath(m_folder)).write(companyServer);
        m_controller.loadConnectionMode();
    }

    AutomaticSyncController &controller() { return m_controller; }

private:
    static QString modePath(const QTemporaryDir &folder) { return folder.filePath(QStringLiteral("mode.json")); }

    static AutomaticSyncController::Options options(const QTemporaryDir &folder)
    {
        AutomaticSyncController::Options options;
        options.connectionModePath = modePath(folder);
        options.supportFolder = folder.path();
        return options;
    }

    QTemporaryDir m_folder;
    AutomaticSyncController m_controller;
};

} // namespace erp::test
