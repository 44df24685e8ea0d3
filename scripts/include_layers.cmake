# The include rules of the tree, checked when the build is configured.
#
# kova_check_includes(<root> <folder> [LAYERS <lowest> ... <highest>]
#                     [ALLOW <regex>] [LOWEST_ALLOW <regex>])
#
# Every include of a header of the project (a path under one of its top
# folders, in quotes or angle brackets, the '#' indented or not) made by a
# unit of <folder> must match ALLOW (default: anything).  With LAYERS, the
# subfolders named are layers, lowest first ("." is the folder itself, the
# programs on top of it): a unit may include the headers of its own layer
# and of those below it, never of one above, and a unit of the lowest layer
# only headers matching LOWEST_ALLOW when it is given.  Without LAYERS the
# whole folder, subfolders too, is one part.  Configuring stops at the first
# include that breaks a rule, naming the unit and the header.
#
# Run as a script (cmake -DROOT=.. -DFOLDER=.. -DLAYERS=a,b -DALLOW=.. -P
# include_layers.cmake), it checks one folder the same way: the tests plant
# a breaking include in a small tree and expect the stop.

cmake_policy(VERSION 3.25)
set(KOVA_PROJECT_HEADER "^(common|engine|frontend|platform|player|plugins)/")
set(KOVA_INCLUDE_LINE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")

function(kova_check_unit root folder unit_layer layers_allowed allow lowest_allow)
  file(RELATIVE_PATH unit ${root} ${ARGN})
  file(STRINGS ${ARGN} lines REGEX "${KOVA_INCLUDE_LINE}")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${KOVA_INCLUDE_LINE}" found "${line}")
    set(header ${CMAKE_MATCH_1})
    if(NOT header MATCHES "${KOVA_PROJECT_HEADER}")
      continue()
    endif()
    if(allow AND NOT header MATCHES "${allow}")
      message(FATAL_ERROR "${unit} includes ${header}, which ${folder} may not use")
    endif()
    if(lowest_allow AND NOT header MATCHES "${lowest_allow}")
      message(FATAL_ERROR "${unit} includes ${header}, which lies above the ${unit_layer} layer")
    endif()
    if(unit_layer STREQUAL "" OR NOT header MATCHES "^${folder}/")
      continue()
    endif()
    string(LENGTH "${folder}/" skip)
    string(SUBSTRING "${header}" ${skip} -1 inside)
    if(inside MATCHES "^([^/]+)/")
      set(header_layer ${CMAKE_MATCH_1})
    else()
      set(header_layer ".")
    endif()
    if(NOT header_layer IN_LIST layers_allowed)
      message(FATAL_ERROR "${unit} includes ${header}, which lies above the ${unit_layer} layer")
    endif()
  endforeach()
endfunction()

function(kova_check_includes root folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ALLOW;LOWEST_ALLOW" "LAYERS")
  set(all_files)
  if(NOT arg_LAYERS)
    file(GLOB_RECURSE files ${root}/${folder}/*.cpp ${root}/${folder}/*.h)
    foreach(source IN LISTS files)
      kova_check_unit(${root} ${folder} "" "" "${arg_ALLOW}" "" ${source})
    endforeach()
    set(all_files ${files})
  else()
    set(below)
    set(lowest_allow "${arg_LOWEST_ALLOW}")
    foreach(layer IN LISTS arg_LAYERS)
      list(APPEND below ${layer})
      file(GLOB files ${root}/${folder}/${layer}/*.cpp ${root}/${folder}/${layer}/*.h)
      foreach(source IN LISTS files)
        kova_check_unit(${root} ${folder} ${layer} "${below}" "${arg_ALLOW}" "${lowest_allow}" ${source})
      endforeach()
      set(lowest_allow "")
      list(APPEND all_files ${files})
    endforeach()
  endif()
  # Configuring runs again when a unit changes.
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${all_files})
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  string(REPLACE "," ";" LAYERS "${LAYERS}")
  if(LAYERS)
    kova_check_includes(${ROOT} ${FOLDER} LAYERS ${LAYERS} ALLOW "${ALLOW}")
  else()
    kova_check_includes(${ROOT} ${FOLDER} ALLOW "${ALLOW}")
  endif()
  message(STATUS "${FOLDER}: every include keeps the rules")
endif()
