# What the Windows build takes from the build machine: GoogleTest built from
# Debian's sources (/usr/src/googletest) with the cross compiler, and
# nlohmann-json's headers (header-only), without the rest of /usr/include.

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# The warnings of the project are not GoogleTest's concern. (GoogleTest's
# own build names its libraries GTest::gtest, GTest::gmock and so on.)
foreach(target gtest gtest_main gmock gmock_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()

set(json_headers ${CMAKE_BINARY_DIR}/json-headers)
file(MAKE_DIRECTORY ${json_headers})
file(CREATE_LINK /usr/include/nlohmann ${json_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${json_headers})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
