# Read by CPack as it starts (CPACK_PROJECT_CONFIG_FILE): the Depends of the
# library's Debian package and of the Python module's, from dpkg-shlibdeps
# on them as built (the module's libfluid2d from this build's libfluid2d1),
# unless they are given.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT CPACK_FLUID_LIBRARY_FILE)
  return()
endif()

# shlibdeps(OUT PACKAGE FILE): OUT, what FILE needs.
function(shlibdeps out package file)
  set(dir "${CPACK_PACKAGE_DIRECTORY}/_shlibdeps")
  file(REMOVE_RECURSE "${dir}")
  file(WRITE "${dir}/debian/control" "Source: fluid2d\n\nPackage: ${package}\nArchitecture: any\n")
  file(WRITE "${dir}/debian/shlibs.local"
    "libfluid2d ${CPACK_PACKAGE_VERSION_MAJOR} ${CPACK_FLUID_LIBRARY_PACKAGE} (= ${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})\n")
  get_filename_component(libdir "${CPACK_FLUID_LIBRARY_FILE}" DIRECTORY)
  execute_process(COMMAND dpkg-shlibdeps -O "-l${libdir}" "${file}"
    WORKING_DIRECTORY "${dir}" OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  file(REMOVE_RECURSE "${dir}")
  if(NOT rc EQUAL 0 OR NOT text MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps on ${file} failed: ${err}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

if(NOT CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS)
  shlibdeps(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${CPACK_FLUID_LIBRARY_PACKAGE}" "${CPACK_FLUID_LIBRARY_FILE}")
endif()
if(CPACK_FLUID_PYTHON_FOLDER AND NOT CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS)
  file(GLOB module "${CPACK_FLUID_PYTHON_FOLDER}/_fluid2d*.so")
  shlibdeps(depends python3-fluid2d "${module}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${depends}, ${CPACK_FLUID_PYTHON_DEPENDS}")
endif()
