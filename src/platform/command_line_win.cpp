#include "platform/command_line.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <windows.h>

#include <shellapi.h>

namespace erp {

std::vector<std::string> CommandLine::commandLineArgumentsUtf8()
{
    int count = 0;
    LPWSTR *split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return {};
    std::vector<std::u16string> arguments;
    arguments.reserve(static_cast<std::size_t>(qMax(count, 0)));
    for (int i = 0; i < count; ++i) {
        // wchar_t is UTF-16 on Windows; the cut and the check happen in
        // wideToUtf8, so only the pointer type changes here.
        const auto *text = reinterpret_cast<const char16_t *>(split[i]);
        arguments.emplace_back(text ? text : u"");
    }
    LocalFree(split);
    return commandLineArgumentsUtf8(arguments);
}

} // namespace erp

#endif // Q_OS_WIN
