# Fails if a test program for pure rules needs Qt Widgets, Qt Test or Qt
# Print Support: those programs link erp_core only and start no QApplication.
#   cmake -DREADELF=<readelf> -DPROGRAMS=|<program>|<program>... -P core_only_link_check.cmake
string(REGEX REPLACE "^\\|" "" programs "${PROGRAMS}")
string(REPLACE "|" ";" programs "${programs}")
if(NOT programs)
    message(FATAL_ERROR "No programs given")
endif()
foreach(program ${programs})
    execute_process(COMMAND ${READELF} -d ${program}
        OUTPUT_VARIABLE dynamic RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "readelf failed on ${program}: ${errors}")
    endif()
    if(dynamic MATCHES "libQt6(Widgets|Test|PrintSupport)")
        message(FATAL_ERROR "${program} needs ${CMAKE_MATCH_0}")
    endif()
endforeach()
