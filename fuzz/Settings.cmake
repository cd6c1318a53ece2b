# The settings layer: "Settings.yml" through the settings file's parse and its key readers.
add_executable(SettingsFuzz SettingsFuzz.cpp ${TALVEK_ROOT}/engine/app/SettingsFile.cpp)
target_link_libraries(SettingsFuzz PRIVATE FuzzData)
target_link_options(SettingsFuzz PRIVATE -fsanitize=fuzzer,address,undefined)
