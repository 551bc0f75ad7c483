# The installer, tovel-<version>-win64.exe in the build folder, made by makensis (Debian's nsis)
# as part of the build.
find_program(TOVEL_MAKENSIS makensis)
if(NOT TOVEL_MAKENSIS)
    message(WARNING "makensis not found (Debian package nsis): the installer is not built")
    return()
endif()
set(TOVEL_INSTALLER ${PROJECT_BINARY_DIR}/tovel-${PROJECT_VERSION}-win64.exe)
configure_file(installer.nsi.in ${CMAKE_CURRENT_BINARY_DIR}/installer.nsi @ONLY)
add_custom_command(OUTPUT ${TOVEL_INSTALLER}
    COMMAND ${TOVEL_MAKENSIS} -V2 -NOCD -DEXE=$<TARGET_FILE:tovel> -DOUTFILE=${TOVEL_INSTALLER}
            ${CMAKE_CURRENT_BINARY_DIR}/installer.nsi
    DEPENDS tovel ${CMAKE_CURRENT_BINARY_DIR}/installer.nsi
    COMMENT "Making the installer ${TOVEL_INSTALLER}"
    VERBATIM)
add_custom_target(installer ALL DEPENDS ${TOVEL_INSTALLER})
