# Compiler settings every target of our own gets: strict warnings as errors, and the
# sanitizers in the test build. Third-party headers come in as system includes, so
# their warnings never stop our build.
add_compile_definitions(
  QT_USE_QSTRINGBUILDER
  PIXSHELF_VERSION="${PROJECT_VERSION}")

if(PIXSHELF_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(pixshelf_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# pixshelf_library(NAME SOURCES... [LIBS ...]) makes the library of one subsystem folder.
function(pixshelf_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  pixshelf_defaults(${name})
endfunction()
