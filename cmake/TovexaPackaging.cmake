# What an installed Tovexa consists of, and the package CPack makes of it:
# a Debian package on Linux, a disk image holding Tovexa.app on macOS
# (scripts/package.sh).
include(GNUInstallDirs)

set(TOVEXA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

set(CPACK_PACKAGE_CONTACT "Équipe Tovexa <tovexa@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programme les bruiteurs Ravelle 24 V par le boîtier TOVEX")

if(APPLE)
  include(TovexaMacBundle)
else()
  include(TovexaDebian)
endif()

include(CPack)
