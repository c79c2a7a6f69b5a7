#pragma once

#include "widgets/background_read.h"

namespace erp {

// A report's figures read off the window's thread (see BackgroundRead) over
// the report indexes the open-time pass builds.
class ReportFigureRead : public BackgroundRead {
    Q_OBJECT

public:
    explicit ReportFigureRead(Database &database, QObject *parent = nullptr);
};

} // namespace erp
