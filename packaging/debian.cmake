# Run by CPack on its staging tree before it makes a Debian package: what
# Debian asks of every package beyond the installed files. The programs lose
# their symbols and the compiler's notes (as Debian's own packaging tools
# strip them), manual pages are compressed, and /usr/share/doc/fluid2d gets the
# machine-readable copyright file and a changelog. gzip -n leaves the name
# and time out of the header, so the same tree gives the same bytes.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed: ${rc}")
  endif()
endfunction()

file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_FLUID_STRIP}" --remove-section=.comment --remove-section=.note
    --strip-unneeded "${program}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed: ${rc}")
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
"${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium

  * Version ${CPACK_PACKAGE_VERSION}, packaged by the project's own build.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${CPACK_FLUID_BUILD_DATE}
")
gzip_in_place("${doc}/changelog.Debian")
