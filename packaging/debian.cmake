# Run by CPack on its staging tree before it makes a Debian package: what
# Debian asks of every package beyond the installed files. The programs and
# the shared library lose their symbols and the compiler's notes (as
# Debian's own packaging tools strip them), manual pages are compressed, and
# /usr/share/doc/PACKAGE gets the machine-readable copyright file and a
# changelog. gzip -n leaves the name and time out of the header, so the same
# tree gives the same bytes.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${rc}")
  endif()
endfunction()

function(strip_in_place file)
  execute_process(COMMAND "${CPACK_FLUID_STRIP}" --remove-section=.comment --remove-section=.note
    --strip-unneeded "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${file} failed: ${rc}")
  endif()
endfunction()

# The tree of the package `name` under `root` (the prefix in the staging
# tree).
function(debianize root name)
  set(doc "${root}/share/doc/${name}")
  file(GLOB programs "${root}/bin/*")
  foreach(program IN LISTS programs)
    strip_in_place("${program}")
  endforeach()
  # The shared library, not its links, and the Python module; the static one loses only its
  # debugging symbols and the compiler's notes, as Debian strips one.
  file(GLOB_RECURSE libraries "${root}/lib/*.so.*" "${root}/lib/python3/*.so")
  foreach(library IN LISTS libraries)
    if(NOT IS_SYMLINK "${library}")
      strip_in_place("${library}")
    endif()
  endforeach()
  file(GLOB_RECURSE archives "${root}/lib/*.a")
  foreach(archive IN LISTS archives)
    execute_process(COMMAND "${CPACK_FLUID_STRIP}" --strip-debug --remove-section=.comment --remove-section=.note
      --enable-deterministic-archives "${archive}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "strip ${archive} failed: ${rc}")
    endif()
  endforeach()

  file(GLOB pages "${root}/share/man/man1/*.1")
  foreach(page IN LISTS pages)
    gzip_in_place("${page}")
  endforeach()

  file(MAKE_DIRECTORY "${doc}")
  # With the permissions Debian asks for, whatever the source tree's are (an
  # archive unpacked with another umask).
  file(COPY "${CPACK_FLUID_COPYRIGHT}" DESTINATION "${doc}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
  file(WRITE "${doc}/changelog.Debian"
"${name} (${version}) unstable; urgency=medium

  * Version ${CPACK_PACKAGE_VERSION}, packaged by the project's own build.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${CPACK_FLUID_BUILD_DATE}
")
  gzip_in_place("${doc}/changelog.Debian")
endfunction()

# One package, or one a component (the programs, the library, its
# development files), each staged in a folder of its own.
if(CPACK_DEB_COMPONENT_INSTALL)
  foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER "${component}" upper)
    set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}")
    if(EXISTS "${root}")
      debianize("${root}" "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
    endif()
  endforeach()
else()
  debianize("${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}" "${CPACK_PACKAGE_NAME}")
endif()
