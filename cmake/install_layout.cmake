# Where `cmake --install` and the Debian package put the program. The runner
# loads `data/app` and the document fonts from beside itself, so the program
# folder keeps the build's layout under lib/; bin/ holds a link to it, and the
# desktop entry and icon go where desktops look for them.
if(NOT UNIX OR APPLE)
    return()
endif()

set(ERP_PACKAGE_NAME brivane-zuri-erp)
set(ERP_INSTALL_PROGRAM_DIR lib/${ERP_PACKAGE_NAME})
set(ERP_DESKTOP_ASSETS ${PROJECT_SOURCE_DIR}/assets/desktop)

install(TARGETS brivane_erp_ostrel_server RUNTIME DESTINATION ${ERP_INSTALL_PROGRAM_DIR})
install(TARGETS app LIBRARY DESTINATION ${ERP_INSTALL_PROGRAM_DIR}/data)
install(DIRECTORY ${ERP_OUTPUT_DIR}/data/assets DESTINATION ${ERP_INSTALL_PROGRAM_DIR}/data)

# The command on PATH: a relative link, so the prefix may move.
set(ERP_COMMAND_LINK ${CMAKE_BINARY_DIR}/install_links/${ERP_PACKAGE_NAME})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install_links)
file(CREATE_LINK ../${ERP_INSTALL_PROGRAM_DIR}/brivane_erp_ostrel_server ${ERP_COMMAND_LINK} SYMBOLIC)
install(FILES ${ERP_COMMAND_LINK} DESTINATION bin)

install(FILES ${ERP_DESKTOP_ASSETS}/${ERP_PACKAGE_NAME}.desktop DESTINATION share/applications)
install(FILES ${ERP_DESKTOP_ASSETS}/${ERP_PACKAGE_NAME}.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${ERP_ICON_PNG} DESTINATION share/icons/hicolor/256x256/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ERP_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Brivane")
set(CPACK_PACKAGE_CONTACT "Brivane <support@brivane.in>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Billing, stock, service, accounts and GST for a small shop")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://brivane.in")
# The libraries the program links come from dpkg-shlibdeps; these are loaded
# at run time: the icon font, and the desktop's own file dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-material-design-icons-iconfont, qt6-gtk-platformtheme")
set(CPACK_STRIP_FILES ON)
include(CPack)
