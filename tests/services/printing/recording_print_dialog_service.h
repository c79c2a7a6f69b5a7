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
    };

    void printDocument(const QString &jobName, const QByteArray &pdf, const Renderer &render) override
    {
        jobs.append({jobName, pdf, render});
    }

    QList<Job> jobs;
};

} // namespace erp::test
