cmake_minimum_required(VERSION 3.25)
# Checks that every C++ file of the tree is laid out as .clang-format says:
#   cmake -DCLANG_FORMAT=<program> -DROOT=<tree> -P CheckFormat.cmake
# Fix with: clang-format -i on the files it names.
file(GLOB_RECURSE files "${ROOT}/src/*.cpp" "${ROOT}/src/*.h" "${ROOT}/tests/*.cpp" "${ROOT}/tests/*.h"
    "${ROOT}/bench/*.cpp" "${ROOT}/bench/*.h")
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror --style=file ${files}
    WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Files not laid out as .clang-format says (clang-format -i fixes them):\n${output}")
endif()
