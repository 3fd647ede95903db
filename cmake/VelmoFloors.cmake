# The floor rule: one folder is one library is one floor, and a library may use only libraries and
# headers of earlier floors. Folders on one floor stand side by side and never use each other.
#
# velmo_floor_register(<target>) records the folder a library is defined in (velmo_add_library
# calls it). velmo_check_floors(ROOT <dir> FLOORS <floor>...) then checks every registered
# library, at configure time, in two ways:
#   - its link dependencies on other registered libraries;
#   - the project headers (#include "...") of every file in its folder (subfolders that are floors
#     of their own are theirs).
# A floor is a folder ("runtime/core") or folders side by side ("runtime/net|runtime/storage").
# A subfolder that is a floor of its own may sit on a later floor than its parent folder (a
# system's adapter beside what it adapts: "runtime/dom" low, "runtime/dom/system" with the systems).
# Every violation is listed, then configuration fails.

function(velmo_floor_register target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES VELMO_FOLDER "${folder}")
  set_property(GLOBAL APPEND PROPERTY VELMO_FLOOR_TARGETS ${target})
endfunction()

# The floor folder that owns `path` (a folder or a file under ROOT): the longest floor folder it
# lies in; empty when none.
function(velmo_floor_owner path result)
  set(dir "${path}")
  while(dir)
    if(DEFINED velmo_floor_of_${dir})
      set(${result} "${dir}" PARENT_SCOPE)
      return()
    endif()
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  set(${result} "" PARENT_SCOPE)
endfunction()

function(velmo_check_floors)
  cmake_parse_arguments(ARG "" "ROOT" "FLOORS" ${ARGN})
  set(index 0)
  foreach(floor IN LISTS ARG_FLOORS)
    string(REPLACE "|" ";" members "${floor}")
    foreach(member IN LISTS members)
      set(velmo_floor_of_${member} ${index})
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()

  set(problems "")
  get_property(targets GLOBAL PROPERTY VELMO_FLOOR_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(folder ${target} VELMO_FOLDER)
    if(NOT DEFINED velmo_floor_of_${folder})
      string(APPEND problems "\n  ${target}: its folder ${folder} is not in the floor list")
      continue()
    endif()
    set(own ${velmo_floor_of_${folder}})

    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS links interface)
      if(NOT dep OR NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(depFolder ${dep} VELMO_FOLDER)
      if(NOT depFolder OR depFolder STREQUAL folder)
        continue()
      endif()
      if(NOT ${velmo_floor_of_${depFolder}} LESS ${own})
        string(APPEND problems "\n  ${target} (${folder}) links ${dep} (${depFolder}), which is not on an earlier floor")
      endif()
    endforeach()

    file(GLOB_RECURSE files RELATIVE ${ARG_ROOT}
      ${ARG_ROOT}/${folder}/*.h ${ARG_ROOT}/${folder}/*.cpp ${ARG_ROOT}/${folder}/*.inc)
    foreach(file IN LISTS files)
      velmo_floor_owner("${file}" owner)
      if(NOT owner STREQUAL folder)
        continue()
      endif()
      file(STRINGS ${ARG_ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
        velmo_floor_owner("${header}" headerFolder)
        if(NOT headerFolder OR headerFolder STREQUAL folder)
          continue()
        endif()
        if(NOT ${velmo_floor_of_${headerFolder}} LESS ${own})
          string(APPEND problems "\n  ${file} includes ${header} (${headerFolder}), which is not on an earlier floor")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    message(FATAL_ERROR "The floor rule is broken (a library depends on a later floor):${problems}")
  endif()
endfunction()
