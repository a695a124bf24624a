# Debian packages made by cpack from the install rules, one a component:
#   module -> kaspotrd80      the loadable module
#   kaspot -> kaspot          the host program (depends on kaspotrd80)
#   dev    -> kaspotrd80-dev  the interface header, the rules library and the CMake package (depends on kaspotrd80)
# A further component is one kaspotrd_add_package call, made before this file is included.
#
# Configure with -DCMAKE_INSTALL_PREFIX=/usr so that GNUInstallDirs gives Debian's multiarch library directory,
# which kaspot's path to the installed module follows. scripts/packages.sh builds and checks them.
include(GNUInstallDirs)

set(KASPOTRD_PACKAGE_MAINTAINER "kaspotrd80 maintainers <kaspotrd80@brimvale.example>"
  CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaspotrd80)
set(CPACK_PACKAGE_VENDOR Brimvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KASPOTRD_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies as Debian's tools compute them from the linked libraries, and between the components.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# The changelog, compressed as Debian's tools compress it. kaspot's manual page and bash completion are made
# by the build (kaspot/CMakeLists.txt), from kaspot's own declarations.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog COPYONLY)
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/packaging/changelog COMMAND_ERROR_IS_FATAL ANY)
set(KASPOTRD_PACKAGE_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

# kaspotrd_add_package(COMPONENT PACKAGE SECTION SUMMARY DESCRIPTION [DEPENDS COMPONENT...])
# The component's package, with its copyright and changelog in /usr/share/doc/PACKAGE.
function(kaspotrd_add_package component package section summary description)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DESCRIPTION "${summary}\n${description}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DEPENDS ${ARGN} PARENT_SCOPE)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${KASPOTRD_PACKAGE_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  set_property(GLOBAL APPEND PROPERTY KASPOTRD_PACKAGED_COMPONENTS ${component})
endfunction()

kaspotrd_add_package(module kaspotrd80 graphics "GeoSPOT image reader module"
  "A read-only plug-in module that lets raster applications recognise and read\nGeoSPOT images.")
if(TARGET kaspot)
  kaspotrd_add_package(kaspot kaspot graphics "convert and describe GeoSPOT images"
    "kaspot loads the kaspotrd80 module and converts GeoSPOT images to PNG, TIFF\nand Netpbm, one at a time or whole folders, and describes them as text or\nJSON." module)
  if(TARGET kaspot_texts)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/kaspot.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT kaspot)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/kaspot.bash-completion
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME kaspot COMPONENT kaspot)
  endif()
endif()
kaspotrd_add_package(dev kaspotrd80-dev libdevel "interface header, rules library and CMake package of kaspotrd80"
  "What a host author needs to load the kaspotrd80 module: the interface\nheader, the rules of the file family as a static library (side files, header\nkeys, row plan) and a CMake package that names the installed module." module)
if(TARGET gdal_GeoSPOT)
  kaspotrd_add_package(gdal gdal-plugin-geospot graphics "GDAL driver plug-in for GeoSPOT images"
    "Lets GDAL read GeoSPOT images through the kaspotrd80 module." module)
endif()

get_property(CPACK_COMPONENTS_ALL GLOBAL PROPERTY KASPOTRD_PACKAGED_COMPONENTS)
include(CPack)
