# The seed corpora as ordinary tests, for any compiler and without libFuzzer: every target's
# .cpp is linked with a small main (fuzz/ReplayMain.cpp) that runs it once per seed file, and
# each becomes the test fuzz_seeds_<name>. Only the targets' own small files are compiled here.
include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)

add_library(tessel_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
target_link_libraries(tessel_fuzz_replay_main PRIVATE Qt6::Core tessel_options)

foreach(entry ${TESSEL_FUZZ_TARGETS})
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 library)
    add_executable(replay_${name} ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp
        $<TARGET_OBJECTS:tessel_fuzz_replay_main>)
    target_link_libraries(replay_${name} PRIVATE ${library} Qt6::Core tessel_options)
    set_target_properties(replay_${name} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-replay)
    tessel_fuzz_seed_dirs(${name} seeds)
    add_test(NAME fuzz_seeds_${name} COMMAND replay_${name} ${seeds})
    set_tests_properties(fuzz_seeds_${name} PROPERTIES LABELS fuzz_seeds)
endforeach()

# Writes the seed corpora with the program's own writers (run by hand: fuzz_make_seeds
# fuzz/seeds); not part of the ordinary build.
add_executable(fuzz_make_seeds EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/fuzz/make_seeds.cpp)
target_include_directories(fuzz_make_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(fuzz_make_seeds PRIVATE tessel_exchange tessel_platform tessel_options)
set_target_properties(fuzz_make_seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-replay)
