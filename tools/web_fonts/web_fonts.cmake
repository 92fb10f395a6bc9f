# The web fonts of the exported pages, made from the program's own glyph tables: write_font_tables
# describes the tables, make_web_fonts.py (python3-fonttools) makes a WOFF of each into
# web_fonts/, embed_files.cmake turns them into byte arrays, and diskmag_web_fonts compiles them
# for diskmag_app (app/web_fonts.h).
# Debian's Python first, whose fontTools the package brings.
find_program(FONTS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(FONTS_PYTHON python3 REQUIRED)
execute_process(COMMAND ${FONTS_PYTHON} -c "import fontTools" RESULT_VARIABLE no_fonttools
                OUTPUT_QUIET ERROR_QUIET)
if(no_fonttools)
  message(FATAL_ERROR "The web fonts need fontTools for Python 3 (Debian: python3-fonttools)")
endif()

add_executable(write_font_tables ${CMAKE_CURRENT_LIST_DIR}/write_font_tables.cpp)
target_link_libraries(write_font_tables PRIVATE diskmag_listers diskmag_platform_runtime
                                                nlohmann_json::nlohmann_json)
set(font_tables_folder ${CMAKE_BINARY_DIR}/font_tables)
set(web_fonts_folder ${CMAKE_BINARY_DIR}/web_fonts)
set(web_fonts_source ${CMAKE_BINARY_DIR}/generated/web_fonts.cpp)
add_custom_command(
  OUTPUT ${web_fonts_source}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${font_tables_folder} ${web_fonts_folder}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${font_tables_folder}
  COMMAND write_font_tables ${font_tables_folder}
  COMMAND ${FONTS_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/make_web_fonts.py ${web_fonts_folder}
          ${font_tables_folder}/TextModeFont.json ${font_tables_folder}/ListerFont8x8.json
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${web_fonts_folder} -DOUTPUT=${web_fonts_source}
          -DNAMESPACE=web_fonts -DHEADER=app/web_fonts.h
          -P ${CMAKE_CURRENT_LIST_DIR}/../embed_files.cmake
  DEPENDS write_font_tables ${CMAKE_CURRENT_LIST_DIR}/make_web_fonts.py
          ${CMAKE_CURRENT_LIST_DIR}/../embed_files.cmake
  COMMENT "Making the web fonts of the program's glyph tables"
  VERBATIM)

add_library(diskmag_web_fonts STATIC ${web_fonts_source})
target_include_directories(diskmag_web_fonts PUBLIC ${CMAKE_SOURCE_DIR}/src)
