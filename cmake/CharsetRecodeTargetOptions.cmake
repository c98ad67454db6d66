# Options every target of the project is built with. Set per target, never
# globally, so that a project that adds ours as a subdirectory keeps its own.
function(charsetrecode_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  set_target_properties(${target} PROPERTIES
    CXX_EXTENSIONS OFF
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${CHARSETRECODE_WERROR}>:-Werror>)
    # Each function and object a section of its own, for a link that leaves
    # out what is never called (the tool's).
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
    if(CHARSETRECODE_SANITIZE)
      target_compile_options(${target} PRIVATE -fsanitize=${CHARSETRECODE_SANITIZE} -fno-omit-frame-pointer
                                               -fno-sanitize-recover=all)
      target_link_options(${target} PRIVATE -fsanitize=${CHARSETRECODE_SANITIZE})
    endif()
    if(CHARSETRECODE_BUILD_FUZZERS)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endif()
endfunction()
