# Fails when a test uses one of QtTest's own checks (QVERIFY, QCOMPARE, the
# QTRY_ family, QFAIL): they tell a failure to QtTest's runner only, so under
# GoogleTest a failed one returns from the test quietly and it passes. Wait
# with ASSERT_EVENTUALLY / ASSERT_EVENTUALLY_EQ (support/event_wait.h).
#   cmake -DTESTS=<tests folder> -P qtest_checks_check.cmake
file(GLOB_RECURSE files "${TESTS}/*.h" "${TESTS}/*.cpp")
if(NOT files)
    message(FATAL_ERROR "No sources under ${TESTS}")
endif()
set(problems "")
foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "(^|[^A-Za-z0-9_])(QVERIFY|QCOMPARE|QTRY_[A-Z0-9_]+|QFAIL|QEXPECT_FAIL)[ \t]*\\(")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH shown "${TESTS}" "${file}")
        string(STRIP "${line}" line)
        string(APPEND problems "  ${shown}: ${line}\n")
    endforeach()
endforeach()
if(problems)
    message(FATAL_ERROR "QtTest checks pass silently under GoogleTest; use ASSERT_EVENTUALLY(_EQ) or gtest checks:\n${problems}")
endif()
