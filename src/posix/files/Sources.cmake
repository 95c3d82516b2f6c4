# The POSIX side of the files family (none yet).
