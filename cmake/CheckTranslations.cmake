# Fails while the English catalogue does not match the sources: a text added or changed in the
# code and not yet in the catalogue, a text with no translation, or one the code no longer has.
# Run with -DLUPDATE=… -DSOURCE_DIR=<src> -DTS_FILE=<catalogue> -DWORK_DIR=<scratch folder>.
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(name ${TS_FILE} NAME)
set(copy ${WORK_DIR}/${name})
configure_file(${TS_FILE} ${copy} COPYONLY)
execute_process(
    COMMAND ${LUPDATE} -source-language fr_FR -target-language en_US -locations none -no-obsolete -silent
            ${SOURCE_DIR} -ts ${copy}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${result})")
endif()
file(READ ${TS_FILE} kept)
file(READ ${copy} fresh)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\"" missing "${fresh}")
if(missing OR NOT kept STREQUAL fresh)
    string(REGEX REPLACE "<translation type=\"unfinished\"" "" missing "${missing}")
    message(FATAL_ERROR "The catalogue ${TS_FILE} does not match the sources. Texts without a translation:\n"
        "${missing}\nRun `cmake --build <build folder> --target update_translations`, translate the texts "
        "marked unfinished, and commit the catalogue.")
endif()
message(STATUS "Every text of the sources is in ${name}, translated.")
