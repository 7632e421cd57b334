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

include(GoogleTest)

# A GoogleTest program whose tests CTest runs one by one.
#   dalewick_add_test(name SOURCES ... [LIBS ...] [INCLUDES ...] [DEFINES ...] [DEPENDS ...]
#                     [PACK] [ENVIRONMENT NAME=VALUE])
# PACK: the tests read the placeholder pack and the source tree (DALEWICK_PACK_DIR and
# DALEWICK_SOURCE_DIR) and run from the source root.
# ENVIRONMENT: a variable set for every test.
function(dalewick_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PACK" "ENVIRONMENT" "SOURCES;LIBS;INCLUDES;DEFINES;DEPENDS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "dalewick_add_test(${name}): SOURCES needed; not understood: "
                        "${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(defines ${arg_DEFINES})
  set(depends ${arg_DEPENDS})
  set(discover)
  if(arg_PACK)
    list(PREPEND defines DALEWICK_PACK_DIR="${DALEWICK_PACK_DIR}"
                         DALEWICK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    list(PREPEND depends placeholder_pack)
    list(APPEND discover WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endif()
  list(APPEND discover DISCOVERY_TIMEOUT 120)
  if(arg_ENVIRONMENT)
    list(APPEND discover PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()

  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS})
  target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  target_compile_definitions(${name} PRIVATE ${defines})
  if(depends)
    add_dependencies(${name} ${depends})
  endif()
  dalewick_defaults(${name})
  gtest_discover_tests(${name} ${discover})
endfunction()
