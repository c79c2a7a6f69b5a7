#pragma once

#include "services/printing/print_dialog_service.h"

#include <QList>

namespace erp::test {

// Stands in for the system print dialog: remembers each job it was given.
class RecordingPrintDialogService : public PrintDialogService {
public:
    struct Job {
        QString name;
        QByteArray pdf;
        Renderer render;
        // The sheet the dialog was set up with.
        QPageLayout sheet;
    };

    using PrintDialogService::printDocument;
    bool printDocument(const QString &jobName, const QByteArray &pdf, const Renderer &render,
                       const QPageLayout &sheet) override
    {
        jobs.append({jobName, pdf, render, sheet});
        return confirm;
    }

    QList<Job> jobs;
    // What the user answers: print (true) or cancel.
    bool confirm = true;
};

} // namespace erp::test
