# Rooms.cmake — each room's public headers in an include folder of its own, so that a target sees
# only the headers of the rooms it links and a forbidden include does not build.
#
# picgrob_room_headers(TARGET [PUBLIC header...] [PRIVATE header...])
#   Headers are named relative to the current source folder. The public ones are linked under
#   build/rooms/TARGET by their path from the top of the sources ("picture/Picture.h"), which
#   becomes TARGET's public include folder. Private ones go to build/rooms/TARGET-private, the
#   room's own include folder, offered to the room's unit tests as the target TARGET_private.
#   Each public header is also compiled on its own with what TARGET links (TARGET_headers), so a
#   header that includes a room TARGET may not use does not build either.
set(PICGROB_ROOMS ${CMAKE_BINARY_DIR}/rooms)

# Links each header under `folder` by its path from the top of the sources.
function(picgrob_link_headers folder)
  file(REMOVE_RECURSE ${folder})
  foreach(header IN LISTS ARGN)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "room header ${source} does not exist")
    endif()
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${source})
    get_filename_component(parent ${folder}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${folder}/${path} SYMBOLIC)
  endforeach()
endfunction()

function(picgrob_room_headers target)
  cmake_parse_arguments(ROOM "" "" "PUBLIC;PRIVATE" ${ARGN})
  get_target_property(type ${target} TYPE)
  set(usage PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(usage INTERFACE)
  endif()
  picgrob_link_headers(${PICGROB_ROOMS}/${target} ${ROOM_PUBLIC})
  target_include_directories(${target} ${usage} ${PICGROB_ROOMS}/${target})
  set(checks)
  foreach(header IN LISTS ROOM_PUBLIC)
    file(RELATIVE_PATH path ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    string(MAKE_C_IDENTIFIER ${path} name)
    set(check ${PICGROB_ROOMS}/checks/${target}/${name}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${path}\"\n")
    list(APPEND checks ${check})
  endforeach()
  add_library(${target}_headers OBJECT ${checks})
  target_link_libraries(${target}_headers PRIVATE ${target})
  if(ROOM_PRIVATE)
    picgrob_link_headers(${PICGROB_ROOMS}/${target}-private ${ROOM_PRIVATE})
    target_include_directories(${target} PRIVATE ${PICGROB_ROOMS}/${target}-private)
    add_library(${target}_private INTERFACE)
    target_include_directories(${target}_private INTERFACE ${PICGROB_ROOMS}/${target}-private)
    target_link_libraries(${target}_private INTERFACE ${target})
  endif()
endfunction()
