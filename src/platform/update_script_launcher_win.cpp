/*
 * Starts PowerShell detached with the update folder as its working directory, and turns a failed
 * start into an exception naming that folder.
 */
#include "platform/update_script_launcher.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QDir>
#include <QProcess>

namespace erp {

namespace {

class WindowsScriptLauncher : public UpdateScriptLauncher {
public:
    void start(const QString &updateFolder, const QStringList &arguments) override
    {
        QStringList native;
        native.reserve(arguments.size());
        // Every slash in an argument becomes a backslash, so C:/a/b.ps1 is passed as C:\a\b.ps1;
        // no argument may depend on a forward slash.
        for (const QString &argument : arguments)
            native.append(argument.contains(QLatin1Char('/')) ? QDir::toNativeSeparators(argument) : argument);
        // Success means only that the process started; how the script ends is not seen here.
        if (!QProcess::startDetached(QStringLiteral("powershell.exe"), native, updateFolder))
            throw ScriptLaunchFailure(
                QStringLiteral("The updater could not be started. The verified update is kept in ") +
                QDir::toNativeSeparators(updateFolder) + QLatin1Char('.'));
    }
};

} // namespace

std::unique_ptr<UpdateScriptLauncher> UpdateScriptLauncher::createSystem()
{
    return std::make_unique<WindowsScriptLauncher>();
}

} // namespace erp

#endif
