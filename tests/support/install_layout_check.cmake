# Installs the build into an empty prefix and checks what a desktop finds
# there: the command on PATH leading to the program beside its data folder
# (libapp and the document fonts), the menu entry with its keys, and the
# program's icon in the hicolor theme at every size it ships.
# -DBUILD=<build folder> -DPREFIX=<empty folder to install into>
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
    RESULT_VARIABLE installed OUTPUT_QUIET ERROR_VARIABLE install_errors)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${install_errors}")
endif()

set(failures "")
macro(require_file path)
    if(NOT EXISTS ${PREFIX}/${path})
        string(APPEND failures "\n  missing ${path}")
    endif()
endmacro()

set(program lib/brivane-zuri-erp)
require_file(${program}/brivane_erp_ostrel_server)
require_file(${program}/data/libapp.so)
foreach(font NotoSans-Regular.ttf NotoSans-Bold.ttf NotoSansTamil-Regular.ttf NotoSansTamil-Bold.ttf)
    require_file(${program}/data/assets/fonts/${font})
endforeach()

if(IS_SYMLINK ${PREFIX}/bin/brivane-zuri-erp)
    file(READ_SYMLINK ${PREFIX}/bin/brivane-zuri-erp target)
    if(IS_ABSOLUTE ${target})
        string(APPEND failures "\n  bin/brivane-zuri-erp points at an absolute path: ${target}")
    endif()
    get_filename_component(resolved ${PREFIX}/bin/${target} REALPATH)
    get_filename_component(expected ${PREFIX}/${program}/brivane_erp_ostrel_server REALPATH)
    if(NOT resolved STREQUAL expected)
        string(APPEND failures "\n  bin/brivane-zuri-erp leads to ${resolved}, not the program")
    endif()
else()
    string(APPEND failures "\n  bin/brivane-zuri-erp is not a link to the program")
endif()

set(entry share/applications/brivane-zuri-erp.desktop)
require_file(${entry})
if(EXISTS ${PREFIX}/${entry})
    file(STRINGS ${PREFIX}/${entry} lines)
    foreach(key "[Desktop Entry]" "Type=Application" "Name=BRIVANE ZURI ERP" "Exec=brivane-zuri-erp"
            "Icon=brivane-zuri-erp" "Categories=Office;Finance;")
        list(FIND lines "${key}" at)
        if(at EQUAL -1)
            string(APPEND failures "\n  ${entry} lacks the line ${key}")
        endif()
    endforeach()
endif()

require_file(share/icons/hicolor/scalable/apps/brivane-zuri-erp.svg)
set(png ${PREFIX}/share/icons/hicolor/256x256/apps/brivane-zuri-erp.png)
require_file(share/icons/hicolor/256x256/apps/brivane-zuri-erp.png)
if(EXISTS ${png})
    # The PNG header: width and height as 4-byte big-endian numbers at 16 and 20.
    file(READ ${png} size_bytes OFFSET 16 LIMIT 8 HEX)
    if(NOT size_bytes STREQUAL "0000010000000100")
        string(APPEND failures "\n  the hicolor 256x256 icon is not 256 x 256 pixels (${size_bytes})")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "The installed program is incomplete:${failures}")
endif()
