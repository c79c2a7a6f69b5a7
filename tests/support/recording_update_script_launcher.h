#pragma once

#include "platform/update_script_launcher.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace erp::test {

// Records each start of the update script instead of starting anything.
class RecordingUpdateScriptLauncher : public UpdateScriptLauncher {
public:
    struct Start {
        QString folder;
        QStringList arguments;
    };

    void start(const QString &updateFolder, const QStringList &arguments) override
    {
        starts->append({updateFolder, arguments});
    }

    // Shared with the test, which keeps reading it after the page owns the launcher.
    std::shared_ptr<QList<Start>> starts = std::make_shared<QList<Start>>();
};

} // namespace erp::test
