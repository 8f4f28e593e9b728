# Run by CPack on the staged tree, before it packs it. A Debian package has its manual pages and
# its changelog compressed (gzip -9n) and a copyright file beside its documents; the tree that
# `cmake --install` makes keeps the page as it is.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docs "${root}/${CPACK_MORV_DOCDIR}")
file(COPY_FILE "${CPACK_MORV_COPYRIGHT}" "${docs}/copyright")
# SOURCE_DATE_EPOCH, when set, fixes the date (and so the package's bytes).
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${docs}/changelog"
     "morvathelin (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Version ${CPACK_PACKAGE_VERSION}, packaged from the project's tree.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
foreach(file "${root}/${CPACK_MORV_MANDIR}/man1/morvathelin.1" "${docs}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
endforeach()
