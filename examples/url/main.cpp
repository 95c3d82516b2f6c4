// URL repair and resolution: DIURL parses any text into its six components,
// repairing what it cannot place, and resolves a relative URL against a
// base. User information before an '@' is never taken for the host. String()
// is the repaired text of any URL; URL() gives it only for a complete one
// and throws DIURLE otherwise.
#include "di/DIURL.h"
#include "di/DIURLE.h"

#include <iostream>

namespace {

void Show(const char* text) {
    const DIURL url(text);
    std::cout << "[" << text << "] -> " << url.String() << "\n  protocol '" << url.Protocol()
              << "' host '" << url.Host() << "' port '" << url.Port() << "' tail '" << url.Tail()
              << "' complete " << url.IsComplete() << " relative " << url.IsRelative() << '\n';
    try {
        const RWCString whole = url.URL();
        std::cout << "  URL(): " << whole << '\n';
    } catch (const DIURLE& e) {
        std::cout << "  URL(): refused, reason " << e.Reason() << '\n';
    }
}

} // namespace

int main() {
    try {
        Show(" HTTP://www.example.com:8080/docs/index.html?page=2 ");
        Show("www.example.com:x/docs");
        Show("http://trusted.example:x@evil.example?q=1");
        DIURL relative("/images/logo.png");
        relative.AddBase(DIURL("http://www.example.com:8080/docs/"));
        std::cout << "resolved: " << relative.String() << '\n';
        return 0;
    } catch (const DIE& e) {
        std::cerr << "url example: " << e.Explanation() << '\n';
        return 1;
    }
}
