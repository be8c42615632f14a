# The examples under examples/ are projects of their own, written for the
# installed kit (find_package(QkPluginKit 2 CONFIG REQUIRED)), and are built
# and checked in this tree too. Here the kit is the tree itself: the
# package found is an empty one that serves the tree's version, for
# qk_add_plugin and the QkPluginKit:: targets are already defined.
include(CMakePackageConfigHelpers)
set(QkPluginKit_DIR ${CMAKE_BINARY_DIR}/in-tree-kit)
file(CONFIGURE OUTPUT ${QkPluginKit_DIR}/QkPluginKitConfig.cmake
     CONTENT "# The kit in its own tree (cmake/InTreeKit.cmake): everything is defined already.\n")
write_basic_package_version_file(${QkPluginKit_DIR}/QkPluginKitConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
