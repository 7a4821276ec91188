# The parts of the library: one static library per source folder, each with an include root of its
# own and a link probe.
#
# A part's include root in the build folder holds only a link to the part's folder
# (build/include/vexo_util/util -> src/util), and it is the part's PUBLIC include directory. A file
# therefore finds its own folder's headers and those of the parts its target links, with the usual
# spelling ("util/base64.hpp", "main/cert/cert_fields.hpp"), and no other: a header included the
# wrong way between the layers is not found.
set(VEXO_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)

# Gives target the include root <VEXO_INCLUDE_ROOTS>/<target> that shows src/<folder> (and only it)
# under its own name, with the given scope (PUBLIC for a part, PRIVATE for the library itself).
function(vexo_part_include_root target scope folder)
  set(root ${VEXO_INCLUDE_ROOTS}/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The link probe of a part: a shared object made of the part's whole archive and linked with only
# the part's declared dependencies, with no symbol left undefined. A call from the part into a part
# it does not link (upwards or sideways) then fails the default build, even where no test program
# links the part.
set(VEXO_LINK_PROBE_SOURCE ${CMAKE_BINARY_DIR}/link-probes/link_probe.cpp)
file(CONFIGURE OUTPUT ${VEXO_LINK_PROBE_SOURCE}
  CONTENT "// The link probes' own object; the probe's content is the part's whole archive.\n")
# Clang leaves the sanitizer runtime out of shared objects unless it is asked to link the shared
# one; GCC links it in any case.
set(VEXO_LINK_PROBE_OPTIONS -Wl,--no-undefined)
if((VEXO_SANITIZE OR VEXO_FUZZ) AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND VEXO_LINK_PROBE_OPTIONS -shared-libsan)
endif()

function(vexo_link_probe part)
  set(probe ${part}_link_probe)
  add_library(${probe} SHARED ${VEXO_LINK_PROBE_SOURCE})
  target_link_libraries(${probe} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${part}>")
  target_link_options(${probe} PRIVATE ${VEXO_LINK_PROBE_OPTIONS})
  set_target_properties(${probe} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link-probes
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link-probes
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link-probes)
endfunction()

# vexo_part_library(<name> FOLDER <folder under src> [SOURCES <files>] LINK <dependencies>)
# The part built from src/<folder>: the given sources, or else all of the folder's .cpp files.
function(vexo_part_library name)
  cmake_parse_arguments(PART "" "FOLDER" "SOURCES;LINK" ${ARGN})
  set(sources ${PART_SOURCES})
  if(NOT sources)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${PART_FOLDER}/*.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  vexo_part_include_root(${name} PUBLIC ${PART_FOLDER})
  target_compile_options(${name} PRIVATE ${VEXO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${PART_LINK})
  vexo_link_probe(${name})
endfunction()
