# Fails when the architecture page names a path under src/ or tests/ that is
# not in the tree, or has a heading without a space after its hashes (the
# page is Markdown; a formatter once ran over it and broke both).
#   cmake -DPAGE=<docs/architecture.md> -DROOT=<source tree> -P architecture_page_check.cmake
# A path may end in a placeholder ("src/models/<domain>/"); the part before
# it must exist. Fenced code blocks are skipped.
if(NOT EXISTS "${PAGE}")
    message(FATAL_ERROR "No page at ${PAGE}")
endif()
file(READ "${PAGE}" text)
# Characters that would split or group a CMake list are no path's.
string(REPLACE ";" " " text "${text}")
string(REPLACE "[" " " text "${text}")
string(REPLACE "]" " " text "${text}")
string(REPLACE "\\" " " text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(problems "")
set(number 0)
set(fenced FALSE)
foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^```")
        if(fenced)
            set(fenced FALSE)
        else()
            set(fenced TRUE)
        endif()
        continue()
    endif()
    if(fenced)
        continue()
    endif()
    if(line MATCHES "^#+[^# ]")
        list(APPEND problems "line ${number}: heading without a space after its hashes: ${line}")
    endif()
    # A path starts at the beginning of a word, not inside another path.
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_./-])(src|tests)/[A-Za-z0-9_./<>*-]*" found " ${line}")
    foreach(match IN LISTS found)
        string(REGEX REPLACE "^[^st]" "" path "${match}")
        # Up to a placeholder, without the sentence's closing full stops.
        string(REGEX REPLACE "[<*].*$" "" path "${path}")
        string(REGEX REPLACE "\\.+$" "" path "${path}")
        if(NOT EXISTS "${ROOT}/${path}")
            list(APPEND problems "line ${number}: ${path} does not exist")
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n" shown)
    message(FATAL_ERROR "${PAGE}:\n${shown}")
endif()
message(STATUS "${PAGE}: every path exists and every heading is spaced")
