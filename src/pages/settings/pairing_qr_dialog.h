#pragma once

#include "pages/settings/pairing_qr_painter.h"

#include <QDialog>

namespace erp {

// "Scan this code on the phone": the phone setup QR code in a 300 x 300
// square, the expiry line and "Close". It holds the matrix only, not the
// link, and has no timer: the code's expiry is the server's.
class PairingQrDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kSide = 300;

    PairingQrDialog(std::shared_ptr<const QrMatrix> matrix, QWidget *parent = nullptr);
};

} // namespace erp
