# Fuzz target of the tune language, played through the speaker on a virtual
# clock. The speaker's sources are compiled into the target so that they
# carry the fuzzer's coverage instrumentation.
if(TAMBORIX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  if(TAMBORIX_SANITIZE)
    set(sound_fuzz_sanitize -fsanitize=fuzzer)
  else()
    set(sound_fuzz_sanitize -fsanitize=fuzzer,address,undefined)
  endif()
  tamborix_add_fuzzer(tune_fuzz
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tune_fuzz.cpp
      ${PROJECT_SOURCE_DIR}/src/sound/sound_grid.cpp
      ${PROJECT_SOURCE_DIR}/src/sound/tone_schedule.cpp
      ${PROJECT_SOURCE_DIR}/src/sound/tune_language.cpp
      ${PROJECT_SOURCE_DIR}/src/sound/speaker.cpp
    LIBRARIES tamborix_runtime
  )
  target_compile_options(tune_fuzz PRIVATE ${sound_fuzz_sanitize})
  target_link_options(tune_fuzz PRIVATE ${sound_fuzz_sanitize})
  # Every input of the corpus once, as a regression test.
  add_test(NAME tune_fuzz_corpus COMMAND tune_fuzz -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/tune)
endif()
