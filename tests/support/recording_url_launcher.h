#pragma once

#include "platform/url_launcher.h"

#include <QList>
#include <QUrl>

namespace erp::test {

// Stands in for the desktop's link handler: records the links handed to it
// and answers as told (the queued answers first, then `answer`).
class RecordingUrlLauncher : public UrlLauncher {
public:
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
    QList<QUrl> opened;
    QList<bool> answers;
    bool answer = true;
};

} // namespace erp::test
