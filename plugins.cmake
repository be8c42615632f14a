# The plug-ins of this project, one folder each, in the order the registry
# lists them. tools/new-plugin.sh appends a line for each new plug-in.
add_subdirectory(tarvolane)
add_subdirectory(morvessa)
add_subdirectory(examples/threshold)
add_subdirectory(examples/counter)
