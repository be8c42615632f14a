# Read by CPack for each kind of the kit's packages (CPackKitConfig.cmake.in):
# the archive holds the prefix's contents, the Debian package installs them
# under /usr.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALLED_DIRECTORIES "${CPACK_KIT_STAGING_DIR};usr")
endif()
