# libopenmpt for the page, compiled from Debian's source package (unpacked by
# scripts/web into QUORVALENTI_LIBOPENMPT_SOURCE): the library's C++ API and
# the module player behind it, as its own build lists them. Without zlib,
# mpg123, Ogg and Vorbis (no compressed samples, which the show's song has
# none of). Its switch to leave out plugins does not build in this version.
set(QUORVALENTI_LIBOPENMPT_SOURCE "" CACHE PATH "libopenmpt's unpacked Debian source package")
if(NOT EXISTS "${QUORVALENTI_LIBOPENMPT_SOURCE}/libopenmpt/libopenmpt.hpp")
  message(FATAL_ERROR "QUORVALENTI_LIBOPENMPT_SOURCE must name libopenmpt's unpacked source (scripts/web does)")
endif()
set(openmpt ${QUORVALENTI_LIBOPENMPT_SOURCE})
file(GLOB openmpt_sources CONFIGURE_DEPENDS
  ${openmpt}/common/*.cpp
  ${openmpt}/sounddsp/*.cpp
  ${openmpt}/soundlib/*.cpp
  ${openmpt}/soundlib/plugins/*.cpp
  ${openmpt}/soundlib/plugins/dmo/*.cpp)
list(APPEND openmpt_sources
  ${openmpt}/libopenmpt/libopenmpt_c.cpp
  ${openmpt}/libopenmpt/libopenmpt_cxx.cpp
  ${openmpt}/libopenmpt/libopenmpt_impl.cpp
  ${openmpt}/libopenmpt/libopenmpt_ext_impl.cpp)

add_library(openmpt STATIC ${openmpt_sources})
target_compile_definitions(openmpt PRIVATE LIBOPENMPT_BUILD)
target_include_directories(openmpt PRIVATE ${openmpt} ${openmpt}/src ${openmpt}/common ${openmpt}/build/svn_version)
target_include_directories(openmpt SYSTEM INTERFACE ${openmpt})
# The library's own code, compiled as its makers do, not to our warnings.
target_compile_options(openmpt PRIVATE -O2 -w)
