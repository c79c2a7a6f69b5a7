#include "platform/update_script_launcher.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

namespace erp {

namespace {

// The update package and its scripts are for Windows; here the verified
// files stay where they are for the user to carry over.
class UnsupportedScriptLauncher : public UpdateScriptLauncher {
public:
    void start(const QString &updateFolder, const QStringList &) override
    {
        throw ScriptLaunchFailure(
            QStringLiteral("Automatic installation is available on Windows only. The verified update is kept in ") +
            updateFolder + QLatin1Char('.'));
    }
};

} // namespace

std::unique_ptr<UpdateScriptLauncher> UpdateScriptLauncher::createSystem()
{
    return std::make_unique<UnsupportedScriptLauncher>();
}

} // namespace erp

#endif
