# Writes the installation header for a store name holding an apostrophe, double quotes and a
# backslash, compiles a program against it and checks that the name comes out unchanged.
# Run by CTest: cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -P install_values_test.cmake
include(${SOURCE_DIR}/cmake/c_string.cmake)
set(POS_STORE_NAME [=[Joe's "Best" \ Shop]=])
set(POS_DEFAULT_ADMIN_PIN 1234)
pos_c_string_escape(POS_STORE_NAME_LITERAL "${POS_STORE_NAME}")
pos_c_string_escape(POS_DEFAULT_ADMIN_PIN_LITERAL "${POS_DEFAULT_ADMIN_PIN}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
configure_file(${SOURCE_DIR}/src/core/install_config.h.in ${WORK_DIR}/install_config.h @ONLY)
file(WRITE ${WORK_DIR}/check.cpp [=[
#include "install_config.h"
#include <cstdio>
#include <cstring>
int main()
{
    const char *wanted = R"(Joe's "Best" \ Shop)";
    if (std::strcmp(POS_STORE_NAME_VALUE, wanted) != 0 ||
        std::strcmp(POS_DEFAULT_ADMIN_PIN_VALUE, "1234") != 0) {
        std::printf("store name came out as [%s]\n", POS_STORE_NAME_VALUE);
        return 1;
    }
    return 0;
}
]=])
execute_process(COMMAND ${CXX} -std=c++20 -Wall -I${WORK_DIR} ${WORK_DIR}/check.cpp
                        -o ${WORK_DIR}/check
                RESULT_VARIABLE built ERROR_VARIABLE errors)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "The generated installation header does not compile:\n${errors}")
endif()
execute_process(COMMAND ${WORK_DIR}/check RESULT_VARIABLE ran OUTPUT_VARIABLE out)
if(NOT ran EQUAL 0)
    message(FATAL_ERROR "The store name changed on its way into the code: ${out}")
endif()
