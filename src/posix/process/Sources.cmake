# The POSIX side of the process family (none yet).
