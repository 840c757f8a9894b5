# Read by cpack (CPACK_PROJECT_CONFIG_FILE), once the build has written the
# verbs of the command line's table: the package's description names them
# all, as the table has them.
file(READ "${CPACK_TOVEXA_VERBS_FILE}" verbs)
string(REPLACE "%VERBS%" "${verbs}" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
