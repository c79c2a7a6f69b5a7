# Headers precompiled once per kind of target: almost every file of the
# program includes the same Qt, standard-library and JSON headers, and
# parsing them again in each of some two thousand steps was most of the
# build's time. A target with the same compile flags reuses another's
# precompiled header (erp_reuse_precompiled_headers) instead of building its
# own.

set(ERP_PCH_CORE
    <algorithm> <array> <cmath> <exception> <functional> <limits> <map> <memory> <optional> <set> <stdexcept>
    <string> <utility> <vector>
    <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QFuture> <QHash> <QJsonDocument>
    <QJsonObject> <QList> <QMap> <QObject> <QPointer> <QPromise> <QRegularExpression> <QSet> <QString>
    <QStringList> <QTimer> <QVariant> <QVariantMap> <QtGlobal>
    <nlohmann/json.hpp>)

set(ERP_PCH_UI ${ERP_PCH_CORE}
    <QComboBox> <QDialog> <QDialogButtonBox> <QEvent> <QFont> <QFormLayout> <QFrame> <QGridLayout>
    <QHBoxLayout> <QLabel> <QLineEdit> <QListView> <QMouseEvent> <QPainter> <QPlainTextEdit> <QProgressBar>
    <QPushButton> <QScrollArea> <QScrollBar> <QStackedWidget> <QStyledItemDelegate> <QToolButton>
    <QVBoxLayout> <QWidget>)

set(ERP_PCH_CORE_TESTS ${ERP_PCH_CORE} <gtest/gtest.h> <gmock/gmock.h>)
set(ERP_PCH_UI_TESTS ${ERP_PCH_UI} <gtest/gtest.h> <gmock/gmock.h> <QSignalSpy> <QTest>)

# ccache hashes a precompiled header only when told that the header's
# defines and time macros may be ignored; it is newly written in each build
# folder, so its time stamps must not count either.
find_program(ERP_ENV_PROGRAM env)
if(CCACHE_PROGRAM AND ERP_ENV_PROGRAM)
    set(ERP_CCACHE_LAUNCHER ${ERP_ENV_PROGRAM}
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${ERP_CCACHE_LAUNCHER})
    set(CMAKE_C_COMPILER_LAUNCHER ${ERP_CCACHE_LAUNCHER})
endif()

# Targets that link the same libraries compile with the same flags, so they
# share the precompiled header of the library they link.
function(erp_reuse_precompiled_headers target from)
    target_precompile_headers(${target} REUSE_FROM ${from})
endfunction()
