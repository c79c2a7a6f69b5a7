#pragma once

#include "widgets/background_read.h"

namespace erp {

// A report's figures read off the window's thread (see BackgroundRead); the
// report indexes a file lacks are built first, once, by whichever read gets
// there first.
class ReportFigureRead : public BackgroundRead {
    Q_OBJECT

public:
    explicit ReportFigureRead(Database &database, QObject *parent = nullptr);
};

} // namespace erp
