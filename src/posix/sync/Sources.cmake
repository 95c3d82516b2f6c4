# The POSIX side of the sync family (none yet).
