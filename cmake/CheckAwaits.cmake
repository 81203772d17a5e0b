cmake_minimum_required(VERSION 3.25)
# g++ 12 can destroy twice a temporary built inside a co_await expression (an argument of the
# awaited call). Every task is therefore made in a statement of its own, then awaited by name:
#     auto reading = store->fetch(params);
#     FetchedLines lines = co_await std::move(reading);
# This check fails on a co_await of a call: cmake -DROOT=<tree> -P CheckAwaits.cmake
file(GLOB_RECURSE files "${ROOT}/src/*.cpp" "${ROOT}/src/*.h" "${ROOT}/tests/*.cpp" "${ROOT}/tests/*.h"
    "${ROOT}/bench/*.cpp" "${ROOT}/bench/*.h")
set(failures "")
foreach(path IN LISTS files)
    file(STRINGS "${path}" lines REGEX "co_await [A-Za-z_:.>()-]+\\(")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "co_await std::move\\([^)]*\\)" "" rest "${line}")
        if(rest MATCHES "co_await [A-Za-z_:.>()-]+\\(")
            file(RELATIVE_PATH name "${ROOT}" "${path}")
            string(STRIP "${line}" line)
            string(APPEND failures "  ${name}: ${line}\n")
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "A call awaited in place (make the task first, then co_await std::move(it)):\n${failures}")
endif()
