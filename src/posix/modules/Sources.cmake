# The POSIX side of the modules family (none yet).
