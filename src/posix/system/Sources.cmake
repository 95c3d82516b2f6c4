# The POSIX side of the system services: the code page rule (UTF-8), the
# process's own command line, environment expansion, the system's error
# texts (strerror_r) and the message box on the standard error stream.
list(APPEND DI_PLATFORM_SOURCES
    posix/system/ActiveCodePageRule.cpp
    posix/system/DIMessageBox.cpp
    posix/system/DINTErrorMessage.cpp
    posix/system/DIProcess.cpp
    posix/system/ProcessCommandLineText.cpp)
