# Run as a script (cmake -P) at build time: every file of FOLDER becomes a byte array in OUTPUT,
# listed by name in demo_disk::Files() (see demo_disk/embedded_files.h).
file(GLOB names RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT names)
set(arrays "")
set(table "")
set(index 0)
foreach(name IN LISTS names)
  file(READ ${FOLDER}/${name} hex HEX)
  file(SIZE ${FOLDER}/${name} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {\n${bytes}};\n")
  string(APPEND table "    {\"${name}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
  "// Generated from the files of the demo disk; do not edit.\n"
  "#include \"demo_disk/embedded_files.h\"\n\n"
  "namespace demo_disk {\nnamespace {\n\n${arrays}\n"
  "constexpr std::array<EmbeddedFile, ${index}> kFileTable = {{\n${table}}};\n\n"
  "}  // namespace\n\nstd::span<const EmbeddedFile> Files() { return kFileTable; }\n\n"
  "}  // namespace demo_disk\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
