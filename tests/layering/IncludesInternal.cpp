// Compiled by the test di_internal_headers_private with only the include
// paths that di gives its callers: the toolkit's header must not be found.
#include "internal/ScopeExit.h"

int main() {
    return 0;
}
