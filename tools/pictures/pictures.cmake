# The built-in pictures' names, read from their one list,
# src/image/builtin_image_list.h: each has its painter in
# tools/pictures/<name>.cpp and becomes <name>.pcx in the build tree.
set(picture_list ${PROJECT_SOURCE_DIR}/src/image/builtin_image_list.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${picture_list})
file(STRINGS ${picture_list} picture_rows REGEX "^BUILTIN_IMAGE\\(")
list(TRANSFORM picture_rows REPLACE "^BUILTIN_IMAGE\\(([A-Za-z0-9]+),.*$" "\\1" OUTPUT_VARIABLE QUORVALENTI_PICTURES)
set(QUORVALENTI_PICTURE_DIR ${CMAKE_BINARY_DIR}/pictures)
