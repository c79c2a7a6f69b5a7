/*
 * Stands in for the file dialogs and answers at once with what the test put in answer or
 * openAnswer, noting what the last save request asked for; an answer left unset comes back as no
 * file.
 */
#pragma once

#include "platform/file_dialogs.h"

#include <functional>
#include <optional>

namespace erp::test {

// Answers the save and open dialogs in the user's place.
class ScriptedFileDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(const QString &, const QList<FileType> &) override { return openAnswer; }
    std::optional<QString> saveFile(const QString &title, const QString &suggestedName,
                                    const QList<FileType> &types) override
    {
        ++calls;
        lastTitle = title;
        lastSuggested = suggestedName;
        lastTypes = types;
        // Runs after the request is noted and before the answer is read, so it can still set the
        // answer.
        if (during)
            during();
        return answer;
    }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }

    std::optional<QString> answer;
    std::optional<QString> openAnswer;
    std::function<void()> during;
    int calls = 0;
    QString lastTitle;
    QString lastSuggested;
    QList<FileType> lastTypes;
};

} // namespace erp::test
