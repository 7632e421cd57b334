# The browser build (emscripten): the engine core, the scenes, the game and the automation
# driver; no SDL, no JNI host, no desktop tests. Single-threaded: no threads without a page
# served cross-origin isolated.

# Emscripten catches no C++ exceptions unless asked; the driver and the JSON reader rely on it.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Header-only libraries from Debian's packages, staged one by one: the host's other headers
# must stay out of emscripten's way.
set(DALEWICK_STAGED_HEADERS ${CMAKE_BINARY_DIR}/staged-headers)
file(MAKE_DIRECTORY ${DALEWICK_STAGED_HEADERS})
foreach(dir nlohmann stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: install nlohmann-json3-dev and libstb-dev")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${DALEWICK_STAGED_HEADERS}/${dir} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${DALEWICK_STAGED_HEADERS}
                      INTERFACE_INCLUDE_DIRECTORIES ${DALEWICK_STAGED_HEADERS})
add_library(dalewick_stb INTERFACE)
target_include_directories(dalewick_stb SYSTEM INTERFACE ${DALEWICK_STAGED_HEADERS})

# The placeholder pack is drawn by the native generator (it encodes through SDL2_image).
set(DALEWICK_PLACEHOLDERS "" CACHE FILEPATH
    "The native placeholder generator, e.g. build/tools/placeholders/dalewick_placeholders")
if(NOT EXISTS "${DALEWICK_PLACEHOLDERS}")
  message(FATAL_ERROR "The browser build needs the native placeholder generator: "
                      "-DDALEWICK_PLACEHOLDERS=<native build>/tools/placeholders/dalewick_placeholders "
                      "(bash tools/dev build_web does this)")
endif()
add_executable(dalewick_placeholders IMPORTED GLOBAL)
set_target_properties(dalewick_placeholders PROPERTIES IMPORTED_LOCATION ${DALEWICK_PLACEHOLDERS})

enable_testing()

set(DALEWICK_PACK_DIR ${CMAKE_BINARY_DIR}/assets)

add_subdirectory(engine)
add_subdirectory(host)
add_subdirectory(scenes)
add_subdirectory(app)
add_subdirectory(assets)
add_subdirectory(tests/web)
