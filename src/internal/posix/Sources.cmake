# The toolkit's POSIX half: each file appended to DI_INTERNAL_SOURCES.
# (PosixHandles.h, the owners of descriptors, mappings and modules, is a
# header alone.)
