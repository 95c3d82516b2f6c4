# The POSIX side of the registry family (none yet).
