# The built-in demo disk: build_demo_disk writes every file of the disk into demo_disk/ of the
# build folder, embed_files.cmake turns that folder into byte arrays (name → bytes) in a
# generated source, and diskmag_demo_disk compiles it for diskmag_app.
set(demo_disk_folder ${CMAKE_BINARY_DIR}/demo_disk)
set(demo_disk_source ${CMAKE_BINARY_DIR}/generated/demo_disk_files.cpp)
file(GLOB_RECURSE demo_disk_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/disk/*)

add_custom_command(
  OUTPUT ${demo_disk_source}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${demo_disk_folder}
  COMMAND build_demo_disk ${CMAKE_SOURCE_DIR}/disk ${demo_disk_folder}
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${demo_disk_folder} -DOUTPUT=${demo_disk_source}
          -DNAMESPACE=demo_disk -DHEADER=demo_disk/embedded_files.h
          -P ${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake
  DEPENDS build_demo_disk ${demo_disk_inputs} ${CMAKE_CURRENT_LIST_DIR}/embed_files.cmake
  COMMENT "Computing the built-in demo disk"
  VERBATIM)

add_library(diskmag_demo_disk STATIC ${demo_disk_source})
target_include_directories(diskmag_demo_disk PUBLIC ${CMAKE_SOURCE_DIR}/src)
