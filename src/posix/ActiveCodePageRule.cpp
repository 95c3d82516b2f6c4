// Without an ANSI code page the library's texts are UTF-8.
#include "internal/CodePageRule.h"

namespace di::detail {

CodePageRule ActiveCodePageRule() {
    return CodePageRule::Utf8();
}

} // namespace di::detail
