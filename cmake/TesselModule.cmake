# tessel_module(<target> <folder> [DEPS <targets>...])
#
# Builds every .cpp of <folder> (not recursing into tests) as one static library.
# Subsystems are separate libraries so that a broken folder does not stop the others
# from building and so that each test program links only what it needs.
function(tessel_module target folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
        ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
    set(cpps ${srcs})
    list(FILTER cpps INCLUDE REGEX "\\.cpp$")
    if(cpps)
        add_library(${target} STATIC ${srcs})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${ARG_DEPS} tessel_options)
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${ARG_DEPS} tessel_options)
    endif()
endfunction()

# tessel_test(<target> <folder> [DEPS <targets>...])
#
# One GoogleTest program per test folder; every test is registered with CTest.
function(tessel_test target folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp
        ${PROJECT_SOURCE_DIR}/tests/${folder}/*.h)
    if(NOT srcs)
        return()
    endif()
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} tessel_testsupport GTest::gtest
        tessel_options)
    gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60)
endfunction()
