#pragma once

#include "platform/platform_failure.h"

#include <QStringList>

#include <memory>

namespace erp {

// Why the update script was not started; its text is shown as it is.
class ScriptLaunchFailure : public PlatformFailure {
public:
    explicit ScriptLaunchFailure(const QString &message) : PlatformFailure(message) {}
};

// Starts the update script host ("powershell.exe") detached from this
// process, so that it outlives the program it is about to update.
class UpdateScriptLauncher {
public:
    virtual ~UpdateScriptLauncher() = default;

    // Starts the script host with the arguments; updateFolder is the folder
    // that holds the verified update. Throws ScriptLaunchFailure.
    virtual void start(const QString &updateFolder, const QStringList &arguments) = 0;

    // This system's launcher: the script host on Windows; elsewhere one that
    // refuses and names the folder where the verified update is kept.
    static std::unique_ptr<UpdateScriptLauncher> createSystem();

protected:
    UpdateScriptLauncher() = default;
    UpdateScriptLauncher(const UpdateScriptLauncher &) = default;
    UpdateScriptLauncher &operator=(const UpdateScriptLauncher &) = default;
};

} // namespace erp
