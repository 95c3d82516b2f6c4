// ditool reg watch: a line for each change of a key, as DIRegKeyWatch reports
// them, until a timeout or a number of changes.
#include "RegWatch.h"

#include "di/DIRegKeyWatch.h"

#include "System.h"

#include <chrono>
#include <iostream>
#include <memory>

namespace ditool {

namespace {

using Clock = std::chrono::steady_clock;

/// What is left of a total of timeout ms begun at start: INFINITE for no
/// limit, 0 once it has passed.
unsigned long Remaining(unsigned long timeout, Clock::time_point start) {
    if (timeout == INFINITE)
        return INFINITE;
    const auto passed = static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    return passed >= timeout ? 0 : static_cast<unsigned long>(timeout - passed);
}

/// Prints one change, as a line of text or a JSON document on one line,
/// and flushes it, so that a reader sees it at once.
void PrintChange(const KeyPath& path, unsigned long number) {
    if (JsonWanted())
        std::cout << nlohmann::json{{"event", "changed"}, {"key", path.text}, {"change", number}}
                         .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else
        std::cout << "change " << number << ": " << Shown(path.text);
    std::cout << '\n' << std::flush;
}

} // namespace

int Watch(const Arguments& parsed, std::ostream&) {
    parsed.ExpectOperands(2, 2, "key path");
    const KeyPath path = ParseKeyPath(parsed.Operands()[1]);
    const unsigned long timeout =
        parsed.Has("timeout") ? ParseNumber(parsed.Value("timeout"), "timeout") : INFINITE;
    const unsigned long count =
        parsed.Has("count") ? ParseNumber(parsed.Value("count"), "count") : 0;
    if (parsed.Has("count") && count == 0)
        Usage("--count must be 1 or more");
    const DIRegKeyWatch::scope tree =
        parsed.Has("tree") ? DIRegKeyWatch::whole_tree : DIRegKeyWatch::key_only;

    std::unique_ptr<DIRegKeyWatch> watch;
    try {
        watch = std::make_unique<DIRegKeyWatch>(path.root->key(), RWCString(path.subkey.c_str()),
                                                DIRegKeyWatch::all_changes, tree, View());
    } catch (const DIRegKeyE& e) {
        if (e.Reason() == DIRegKeyE::invalid_subkey_name)
            Missing("no key " + path.text);
        throw;
    }
    OutputStreamed();
    const Clock::time_point start = Clock::now();
    for (unsigned long changes = 0; count == 0 || changes < count;) {
        const int outcome = watch->Wait(Remaining(timeout, start));
        if (outcome == DIRegKeyWatch::timed_out)
            break;
        if (outcome == DIRegKeyWatch::deleted)
            Missing("key " + path.text + " was deleted while watched");
        PrintChange(path, ++changes);
    }
    return 0;
}

} // namespace ditool
