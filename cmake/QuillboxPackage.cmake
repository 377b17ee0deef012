# The Debian package (cpack -G DEB, or scripts/package.sh): everything `cmake --install` lays
# out, below /usr. The shared libraries' packages are found by dpkg-shlibdeps; the programs
# Quillbox runs or talks to are named here.
include(GNUInstallDirs)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Korvex)
set(CPACK_PACKAGE_CONTACT "Quillbox maintainers <quillbox@korvex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "attachment manager for Maildir++ mail stores")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillbox files the attachments of e-mails to folders on disk by rules per\n\
sender and replaces them in the mail by a comment and a link, brings them back\n\
for replies and forwards, checks mails before they are sent and saves mails as\n\
files. It works on the Maildir++ folders that Dovecot, mbsync, offlineimap, mutt\n\
and notmuch share, from the command line, as a watcher of new mail (a systemd\n\
user service) and in a Qt window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt windows need a platform plugin, which libqt6gui6 only recommends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# unrtf converts rich-text bodies (run as a program); printing goes through libcups to a CUPS
# server; sending hands mails to the sendmail-compatible program host.ini names.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unrtf")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups, default-mta | mail-transport-agent")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The package's documents, as Debian places them.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/changelog)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillbox)

# No maintainer scripts: settings, mail and filed attachments are the user's, in the user's
# folders, and neither an upgrade nor a purge touches them. The program runs the settings
# migrations itself at its next start.
include(CPack)
