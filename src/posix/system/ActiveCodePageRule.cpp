// Without an ANSI code page the library's texts are UTF-8.
#include "internal/CodePageRule.h"

namespace di::detail {

const CodePageRule& ActiveCodePageRule() {
    static const CodePageRule rule = CodePageRule::Utf8();
    return rule;
}

} // namespace di::detail
