# The include rules of the tree, checked when the build is configured.
#
# kova_check_includes(<root> <folder> [LAYERS <lowest> ... <highest>]
#                     [USES <layer>=<layer>,<layer>... ...]
#                     [ALLOW <regex>] [LOWEST_ALLOW <regex>])
#
# Every unit below <folder> is read, in subfolders too, whatever its
# extension (sources and headers alike).  A project header is named from
# the top of the tree: an include with a ".." step, or one through a macro,
# stops configuring, since neither can be checked.  Every include of a
# header of the project (a path under one of its top folders, in quotes or
# angle brackets, the '#' indented or not) must match ALLOW (default:
# anything).  With LAYERS, the subfolders named are layers, lowest first
# ("." is the folder itself and any subfolder not named, the programs on top
# of it): a unit may include the headers of its own layer and of the layers
# it uses, and a unit of the lowest layer only headers matching LOWEST_ALLOW
# when it is given.  What a layer uses is given by USES (as
# kova_layer_uses reads it from the libraries' link lists); a layer that
# USES does not name uses every layer below it.  Without LAYERS the whole
# folder is one part.  Configuring stops at the first include that breaks a
# rule, naming the unit and the header.
#
# kova_layer_uses(<out> LAYERS <layer> ... TARGETS <target> ...) gives the
# USES list of layers whose libraries are the targets named, pairwise: a
# layer uses the layers whose libraries its own links, directly or through
# the public links of those (a private link of a library it links is not
# its to include).
#
# Run as a script (cmake -DROOT=.. -DFOLDER=.. -DLAYERS=a,b [-DUSES=b=a:c=a]
# -DALLOW=.. -P include_layers.cmake), it checks one folder the same way:
# the tests plant a breaking include in a small tree and expect the stop.

cmake_policy(VERSION 3.25)
set(KOVA_PROJECT_HEADER "^(common|engine|frontend|platform|player|plugins)/")
set(KOVA_INCLUDE_DIRECTIVE "^[ \t]*#[ \t]*include")
set(KOVA_INCLUDE_LINE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
set(KOVA_UNIT_GLOBS *.c *.cc *.cpp *.cxx *.h *.hh *.hpp *.hxx *.inc *.inl *.ipp *.tcc)

function(kova_check_unit root folder unit_layer layers_allowed allow lowest_allow)
  file(RELATIVE_PATH unit ${root} ${ARGN})
  file(STRINGS ${ARGN} lines REGEX "${KOVA_INCLUDE_DIRECTIVE}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "${KOVA_INCLUDE_LINE}")
      string(STRIP "${line}" line)
      message(FATAL_ERROR "${unit} includes through a macro (${line}), which cannot be checked")
    endif()
    set(header ${CMAKE_MATCH_1})
    if(header MATCHES "(^|/)\\.\\.(/|$)")
      message(FATAL_ERROR "${unit} includes ${header}: name a header of the project from the top of the tree")
    endif()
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
    set(header_layer ".")
    if(inside MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST layers_all)
      set(header_layer ${CMAKE_MATCH_1})
    endif()
    if(NOT header_layer IN_LIST layers_allowed)
      list(FIND layers_all ${unit_layer} unit_at)
      list(FIND layers_all ${header_layer} header_at)
      if(header_at GREATER unit_at)
        message(FATAL_ERROR "${unit} includes ${header}, which lies above the ${unit_layer} layer")
      endif()
      message(FATAL_ERROR "${unit} includes ${header}, of the ${header_layer} layer, which the ${unit_layer} layer does not link")
    endif()
  endforeach()
endfunction()

function(kova_check_includes root folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ALLOW;LOWEST_ALLOW" "LAYERS;USES")
  set(globs)
  foreach(glob IN LISTS KOVA_UNIT_GLOBS)
    list(APPEND globs ${root}/${folder}/${glob})
  endforeach()
  file(GLOB_RECURSE all_files ${globs})
  if(NOT arg_LAYERS)
    foreach(source IN LISTS all_files)
      kova_check_unit(${root} ${folder} "" "" "${arg_ALLOW}" "" ${source})
    endforeach()
  else()
    set(layers_all ${arg_LAYERS})
    list(GET layers_all 0 lowest)
    foreach(source IN LISTS all_files)
      file(RELATIVE_PATH inside ${root}/${folder} ${source})
      set(layer ".")
      if(inside MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST layers_all)
        set(layer ${CMAKE_MATCH_1})
      endif()
      # What the layer may include: itself and what it uses, else every
      # layer below it.
      set(allowed ${layer})
      set(named FALSE)
      foreach(entry IN LISTS arg_USES)
        if(entry MATCHES "^([^=]+)=(.*)$" AND CMAKE_MATCH_1 STREQUAL layer)
          string(REPLACE "," ";" used "${CMAKE_MATCH_2}")
          list(APPEND allowed ${used})
          set(named TRUE)
        endif()
      endforeach()
      if(NOT named)
        list(FIND layers_all ${layer} at)
        foreach(below IN LISTS layers_all)
          list(FIND layers_all ${below} below_at)
          if(below_at LESS at)
            list(APPEND allowed ${below})
          endif()
        endforeach()
      endif()
      set(lowest_allow "")
      if(layer STREQUAL lowest)
        set(lowest_allow "${arg_LOWEST_ALLOW}")
      endif()
      kova_check_unit(${root} ${folder} ${layer} "${allowed}" "${arg_ALLOW}" "${lowest_allow}" ${source})
    endforeach()
  endif()
  # Configuring runs again when a unit changes.
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${all_files})
  endif()
endfunction()

# The targets a target may take headers from: those it links, and what
# their public links bring.  A private link of a static library shows in
# its interface only as $<LINK_ONLY:...>, which is for the linker alone.
function(kova_usable_targets out target)
  set(seen)
  get_target_property(pending ${target} LINK_LIBRARIES)
  while(pending)
    list(POP_FRONT pending next)
    if(NOT TARGET "${next}" OR next IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${next})
    get_target_property(public ${next} INTERFACE_LINK_LIBRARIES)
    if(public)
      list(APPEND pending ${public})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(kova_layer_uses out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LAYERS;TARGETS")
  set(uses)
  foreach(layer target IN ZIP_LISTS arg_LAYERS arg_TARGETS)
    kova_usable_targets(usable ${target})
    set(used)
    foreach(other other_target IN ZIP_LISTS arg_LAYERS arg_TARGETS)
      if(other_target IN_LIST usable)
        list(APPEND used ${other})
      endif()
    endforeach()
    string(REPLACE ";" "," used "${used}")
    list(APPEND uses "${layer}=${used}")
  endforeach()
  set(${out} ${uses} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  string(REPLACE "," ";" LAYERS "${LAYERS}")
  string(REPLACE ":" ";" USES "${USES}")
  if(LAYERS)
    kova_check_includes(${ROOT} ${FOLDER} LAYERS ${LAYERS} USES ${USES} ALLOW "${ALLOW}")
  else()
    kova_check_includes(${ROOT} ${FOLDER} ALLOW "${ALLOW}")
  endif()
  message(STATUS "${FOLDER}: every include keeps the rules")
endif()
