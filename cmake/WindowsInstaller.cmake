# Installation on Windows, and an installer made by CPack (NSIS). Not built on the Linux machines
# the project is tested on: kept to what Qt documents for deploying a Windows program.
#   <prefix>/boutiquier.exe, boutiquier_webengine.dll and the Qt libraries and plug-ins beside them
install(TARGETS boutiquier RUNTIME DESTINATION .)
if(TARGET boutiquier_webengine)
    install(TARGETS boutiquier_webengine LIBRARY DESTINATION . RUNTIME DESTINATION .)
endif()

# windeployqt copies the Qt libraries, plug-ins and translations the program uses beside it.
get_target_property(qmake_location Qt6::qmake IMPORTED_LOCATION)
get_filename_component(qt_bin_dir "${qmake_location}" DIRECTORY)
find_program(WINDEPLOYQT_PROGRAM windeployqt HINTS "${qt_bin_dir}")
if(WINDEPLOYQT_PROGRAM)
    install(CODE "
        execute_process(COMMAND \"${WINDEPLOYQT_PROGRAM}\" --no-compiler-runtime --dir \"\${CMAKE_INSTALL_PREFIX}\"
                                \"\${CMAKE_INSTALL_PREFIX}/boutiquier.exe\"
                        RESULT_VARIABLE deployed)
        if(NOT deployed EQUAL 0)
            message(FATAL_ERROR \"windeployqt failed\")
        endif()")
else()
    message(WARNING "windeployqt not found: the installed program will need Qt on the PATH")
endif()

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Boutiquier)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Équipe Boutiquier")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Boutiquier)
set(CPACK_NSIS_DISPLAY_NAME Boutiquier)
set(CPACK_NSIS_INSTALLED_ICON_NAME boutiquier.exe)
set(CPACK_PACKAGE_EXECUTABLES boutiquier Boutiquier)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/../package)
include(CPack)
