# Read by cpack as it runs. Each package's Description comes from its
# component's description alone, whose first line is the package's synopsis:
# without this CPack puts the project's summary above every one of them.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
