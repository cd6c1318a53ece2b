# Fonts: the checked fix-up of ".sft" files, the part of a font that reads the file.
add_executable(FontFuzz FontFuzz.cpp ${TALVEK_ROOT}/engine/graphics/ui/BitmapFontFile.cpp
  ${foundation}/templates/HashTable.cpp)
target_link_libraries(FontFuzz PRIVATE FuzzData)
target_link_options(FontFuzz PRIVATE -fsanitize=fuzzer,address,undefined)
