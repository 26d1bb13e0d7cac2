# Run by cpack on the package's tree before it is packed: what Debian's policy asks beyond
# `cmake --install` (compressed manual pages, the changelog of a native package, the
# copyright file) and the
# systemd units in /lib/systemd/system.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(EXISTS ${root}/usr)
  set(usr ${root}/usr)
else()
  set(usr ${root})
endif()
file(GLOB pages ${usr}/share/man/man1/*.1)
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(doc ${usr}/share/doc/tarvo)
file(COPY ${CPACK_TARVO_DOC}/copyright DESTINATION ${doc})
string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${doc}/changelog
     "tarvo (${CPACK_TARVO_VERSION}) unstable; urgency=medium\n\n"
     "  * Built with cpack from the TARVO sources.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${now}\n")
execute_process(COMMAND gzip -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
file(MAKE_DIRECTORY ${root}/lib/systemd/system)
file(COPY ${doc}/tarvo.service ${doc}/tarvo.timer DESTINATION ${root}/lib/systemd/system)
if(CPACK_TARVO_STATIC_PIE)
  file(WRITE ${usr}/share/lintian/overrides/tarvo
       "# A static PIE: an executable of type DYN with no library to name, all of them linked in.\n"
       "tarvo: shared-library-lacks-prerequisites [usr/bin/tarvo]\n")
endif()
