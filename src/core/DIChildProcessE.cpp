#include "di/DIChildProcessE.h"

#include "internal/ReasonText.h"

namespace {

const char* const kTexts[] = {
    "Program not found",
    "Access denied",
    "Command line too long",
    "Argument that cannot be passed safely",
    "Bad working directory",
    "The child process could not be started",
    "Input or output of the child process failed",
    "The child process has not been started",
    "The child process has already been started",
    "The child process has not ended",
    "The child process could not be ended",
};

} // namespace

DIChildProcessE::DIChildProcessE(reason r, unsigned long code, const char* file, int line,
                                 const char* explanation)
    : DIE(r, file, line, explanation), code_(code) {}

DIChildProcessE::DIChildProcessE(const DIChildProcessE& other) = default;

DIChildProcessE& DIChildProcessE::operator=(const DIChildProcessE& other) {
    DIE::operator=(other);
    return *this;
}

DIChildProcessE::~DIChildProcessE() = default;

int DIChildProcessE::Reason() const {
    return DIE::Reason();
}

void DIChildProcessE::Reason(reason r) {
    DIE::Reason(r);
}

const char* DIChildProcessE::DefaultExplanation() {
    return di::detail::ReasonText(kTexts, Reason());
}
