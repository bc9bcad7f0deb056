# Read by CPack as it starts (CPACK_PROJECT_CONFIG_FILE): the Depends of the
# library's Debian package, from dpkg-shlibdeps on the library as built,
# unless they are given.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT CPACK_FLUID_LIBRARY_FILE OR CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS)
  return()
endif()
set(dir "${CPACK_PACKAGE_DIRECTORY}/_shlibdeps")
file(WRITE "${dir}/debian/control" "Source: fluid2d\n\nPackage: ${CPACK_FLUID_LIBRARY_PACKAGE}\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O "${CPACK_FLUID_LIBRARY_FILE}"
  WORKING_DIRECTORY "${dir}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps on ${CPACK_FLUID_LIBRARY_FILE} failed: ${err}")
endif()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
file(REMOVE_RECURSE "${dir}")
