# Fails when src gives a widget an object name with a capital in a literal
# (setObjectName(QStringLiteral("saveButton"))): every object name is
# kebab-case (save-button), so that a test, a style sheet selector and a
# reader find a control by one spelling.
#   cmake -DSOURCE=<src folder> -P object_name_style_check.cmake
cmake_policy(SET CMP0007 NEW)
# Names that keep a capital, each with its file and why (no semicolon in a
# reason). The check fails on a listed name that is no longer given, so the
# list cannot go stale.
set(exceptions
    "pages/customer/customer_history_sheet.cpp" "\"reveal-Pattern\"" "the pattern line's reveal button is named like the other lines' ones, reveal- and the line's label")
list(LENGTH exceptions count)
math(EXPR last "${count} - 1")
set(allowed "")
foreach(index RANGE 0 ${last} 3)
    list(GET exceptions ${index} path)
    math(EXPR next "${index} + 1")
    list(GET exceptions ${next} literal)
    list(APPEND allowed "${path} ${literal}")
endforeach()
set(seen "")

file(GLOB_RECURSE files "${SOURCE}/*.h" "${SOURCE}/*.cpp")
if(NOT files)
    message(FATAL_ERROR "No sources under ${SOURCE}")
endif()

set(problems "")
set(calls_seen 0)
foreach(file IN LISTS files)
    file(READ "${file}" content)
    if(NOT content MATCHES "setObjectName")
        continue()
    endif()
    file(RELATIVE_PATH shown "${SOURCE}" "${file}")
    # The call up to the end of its statement; brackets and semicolons stay
    # out of the match so that the list of calls splits where it should.
    string(REGEX MATCHALL "setObjectName[ \t\r\n]*\\([^][;{}]*" calls "${content}")
    foreach(call IN LISTS calls)
        math(EXPR calls_seen "${calls_seen} + 1")
        string(REGEX MATCHALL "\"[^\"]*\"" literals "${call}")
        foreach(literal IN LISTS literals)
            list(FIND allowed "${shown} ${literal}" listed)
            if(listed GREATER -1)
                list(APPEND seen "${shown} ${literal}")
                continue()
            endif()
            if(literal MATCHES "[A-Z]")
                string(REGEX REPLACE "[ \t\r\n]+" " " call "${call}")
                list(APPEND problems "src/${shown}: ${call}")
                break()
            endif()
        endforeach()
    endforeach()
endforeach()
if(calls_seen EQUAL 0)
    message(FATAL_ERROR "No setObjectName call found under ${SOURCE}: the check reads nothing")
endif()

foreach(entry IN LISTS allowed)
    list(FIND seen "${entry}" found)
    if(found EQUAL -1)
        list(APPEND problems "exception src/${entry} is no longer given: remove it from the list")
    endif()
endforeach()

if(problems)
    list(JOIN problems "\n" shown)
    message(FATAL_ERROR "Object names with a capital (write them kebab-case, e.g. save-button):\n${shown}")
endif()
message(STATUS "${calls_seen} setObjectName calls in src name their widgets in kebab-case")
