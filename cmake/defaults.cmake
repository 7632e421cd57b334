# Compiler settings every target of the project shares.
function(dalewick_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
  # GCC 12's flow analysis at -O2 and -O3 reports out-of-bounds, over-long or overlapping copies
  # inside std::vector and std::string that cannot happen (a known class of false positives);
  # ASan checks bounds for real.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-stringop-overflow
                                             -Wno-stringop-overread -Wno-array-bounds -Wno-restrict)
  endif()
  if(DALEWICK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(DALEWICK_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()
