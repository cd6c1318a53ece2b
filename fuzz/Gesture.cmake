# The gesture target: the settings and template readers of the game's gesture recogniser, and
# the recogniser judging a stroke under what they read.
add_executable(GestureSettingsFuzz GestureSettingsFuzz.cpp ${TALVEK_ROOT}/game/gestures/GestureSettings.cpp
  ${TALVEK_ROOT}/game/gestures/GestureRecognizer.cpp)
target_compile_options(GestureSettingsFuzz PRIVATE ${flags})
target_link_libraries(GestureSettingsFuzz PRIVATE FuzzData)
target_link_options(GestureSettingsFuzz PRIVATE -fsanitize=fuzzer,address,undefined)
