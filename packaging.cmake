# The Debian package: cd build && cpack -G DEB gives tarvo_<version>_<arch>.deb, installed
# with apt install ./tarvo_*.deb. It holds tarvo, 7plus, the job's own programs in
# /usr/libexec/tarvo, the manual pages, the samples and the systemd units.
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VENDOR "TARVO")
# The package's maintainer: the sysop or distributor who builds it.
set(TARVO_PACKAGE_MAINTAINER "TARVO developers <tarvo@tarvo-bbs.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${TARVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collects 7PLUS files from FBB BBS messages")
set(CPACK_PACKAGE_DESCRIPTION
    "TARVO is a batch job for the sysop of a packet-radio BBS running\n"
    "LinFBB. Each run scans the new messages, copies 7PLUS parts and\n"
    "correction files out of them, decodes them, mails the senders of\n"
    "incomplete files a request for a correction file, purges old parts,\n"
    "has the decoded files checked for viruses and posts its report to\n"
    "the sysop through the BBS.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries of the programs, found by dpkg-shlibdeps; the SCAN adapter is a shell
# script over ClamAV, the job reads the BBS's files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "clamav")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fbb")
set(CPACK_STRIP_FILES ON)
# What Debian's policy asks beyond the install: compressed manual pages, the copyright
# file and a changelog.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/doc/debian-files.cmake)
# and the systemd units where systemd finds them, /lib/systemd/system.
set(CPACK_TARVO_DOC ${CMAKE_CURRENT_LIST_DIR}/doc)
set(CPACK_TARVO_VERSION ${PROJECT_VERSION})
# tarvo is a static PIE where the tool chain makes one: lintian takes it for a shared
# library and misses the libraries it would name.
if(TARVO_HAS_STATIC_PIE AND TARVO_STATIC_RUNTIME AND NOT TARVO_SANITIZE AND NOT TARVO_FUZZ)
  set(CPACK_TARVO_STATIC_PIE ON)
endif()
include(CPack)
