# The rooms of ui/ from the lowest up, and the include check over them (the test ui_layers).
#
#   cmake -DROOT=<source tree> -P cmake/UiLayers.cmake
#
# A file in a listed room includes files of its own room and of the rooms listed before it, and
# no other file of ui/. A room is a folder or a single file; the rooms of one layer are named in
# one string, apart by spaces. Everything of ui/ not listed here
# stands above them: the feature folders (auth/, backup/, bars/, browsers/, dialogs/, exchange/,
# marks/, passwords/, print/, properties/, transfer/, webcheck/, wizard/), which may use each
# other, and the window's own files in ui/ itself. Only the window's own files include the window
# (ui/MainWindow.h) and its assembly (ui/WindowAssembly.h).
cmake_minimum_required(VERSION 3.20)

set(UI_LAYERS
    # The dialog bases and small widgets every folder uses, the command table and actions, the
    # Qt forms of the core's interfaces, the window's context and services as features see them.
    "ui/base ui/commands ui/seams ui/WindowContext.h ui/WindowServices.h"
    # The two panes, their models and command sets.
    "ui/panes"
    # The find bar, the search dialogs and commands, the folder choosers.
    "ui/search")
set(UI_WINDOW_ONLY ui/MainWindow.h ui/WindowAssembly.h)

# The layer of a path below ROOT (0 = lowest), -1 when it stands above the listed rooms.
function(ui_layer_of path out)
    set(best -1)
    set(best_length 0)
    set(index 0)
    foreach(layer IN LISTS UI_LAYERS)
        string(REPLACE " " ";" rooms "${layer}")
        foreach(room IN LISTS rooms)
            string(LENGTH "${room}" length)
            if(path STREQUAL room OR path MATCHES "^${room}/")
                if(length GREATER best_length)
                    set(best ${index})
                    set(best_length ${length})
                endif()
            endif()
        endforeach()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out} ${best} PARENT_SCOPE)
endfunction()

if(NOT ROOT)
    message(FATAL_ERROR "UiLayers.cmake: -DROOT=<source tree> is needed")
endif()
file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/ui/*.h" "${ROOT}/ui/*.cpp")
list(SORT files)
set(faults "")
foreach(file IN LISTS files)
    ui_layer_of("${file}" layer)
    get_filename_component(folder "${file}" DIRECTORY)
    file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"ui/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
        if(included IN_LIST UI_WINDOW_ONLY AND NOT folder STREQUAL "ui")
            string(APPEND faults "  ${file} includes ${included} (the window's own)\n")
            continue()
        endif()
        if(layer EQUAL -1)
            continue()
        endif()
        ui_layer_of("${included}" target)
        if(target EQUAL -1 OR target GREATER layer)
            string(APPEND faults "  ${file} includes ${included} (a higher room)\n")
        endif()
    endforeach()
endforeach()
list(LENGTH files count)
if(faults)
    message(FATAL_ERROR "Includes against the order of ui/ (cmake/UiLayers.cmake):\n${faults}")
endif()
message(STATUS "ui/ include order kept in ${count} files")
