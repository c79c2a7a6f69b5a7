# Runs a check on a small src tree of its own and compares the outcome with
# what the case expects, so a check is shown to catch the fault it names.
#   include(tree_check_cases.cmake)
#   tree_check_case(NAME <what> CHECK <script> WORK <scratch folder>
#       EXPECT pass | <text the failure names> ...
#       FILES <path under src> <content> ...
#       [PAGE <a page checked against the tree>])
# Every case's tree holds one empty header in each top folder (the include
# check refuses a tree without them), then its own files. A content may not
# hold a semicolon. tree_check_report() fails when a case went otherwise.

function(tree_check_case)
    cmake_parse_arguments(CASE "" "NAME;CHECK;WORK;PAGE" "EXPECT;FILES" ${ARGN})
    get_property(number GLOBAL PROPERTY tree_check_count)
    if(NOT number)
        set(number 0)
    endif()
    math(EXPR number "${number} + 1")
    set_property(GLOBAL PROPERTY tree_check_count ${number})

    set(root "${CASE_WORK}/case-${number}/src")
    file(REMOVE_RECURSE "${CASE_WORK}/case-${number}")
    foreach(top main pages widgets services data database models utils platform config)
        file(WRITE "${root}/${top}/placeholder.h" "#pragma once\n")
    endforeach()
    list(LENGTH CASE_FILES count)
    if(count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(index RANGE 0 ${last} 2)
            math(EXPR body "${index} + 1")
            list(GET CASE_FILES ${index} path)
            list(GET CASE_FILES ${body} content)
            file(WRITE "${root}/${path}" "${content}\n")
        endforeach()
    endif()

    set(page "")
    if(DEFINED CASE_PAGE)
        file(WRITE "${CASE_WORK}/case-${number}/docs/architecture.md" "${CASE_PAGE}\n")
        set(page -DPAGE=${CASE_WORK}/case-${number}/docs/architecture.md -DROOT=${CASE_WORK}/case-${number})
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE=${root} -DWITHOUT_EXCEPTIONS=ON ${page} -P "${CASE_CHECK}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # CMake folds long messages; compare with the whitespace made single.
    string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
    set(wrong "")
    if(CASE_EXPECT STREQUAL "pass")
        if(NOT result EQUAL 0)
            set(wrong "expected to pass, failed: ${output}")
        endif()
    elseif(result EQUAL 0)
        set(wrong "expected to fail naming \"${CASE_EXPECT}\", passed")
    else()
        foreach(text IN LISTS CASE_EXPECT)
            string(FIND "${output}" "${text}" at)
            if(at EQUAL -1)
                string(APPEND wrong "expected a failure naming \"${text}\", got: ${output}")
            endif()
        endforeach()
    endif()
    if(wrong)
        set_property(GLOBAL APPEND PROPERTY tree_check_wrong "${CASE_NAME}: ${wrong}")
    else()
        message(STATUS "${CASE_NAME}: as expected")
    endif()
endfunction()

function(tree_check_report)
    get_property(wrong GLOBAL PROPERTY tree_check_wrong)
    if(wrong)
        list(JOIN wrong "\n" shown)
        message(FATAL_ERROR "${shown}")
    endif()
endfunction()
