// ${NAME} substitution: a DIVariableVector holds named values and replaces
// the references to them in a text in one pass; unknown names stay as
// written. Other reference syntaxes are given as patterns, here %NAME%.
#include "di/DIVariableVector.h"

#include <iostream>

int main() {
    try {
        DIVariableVector vars;
        vars.Append("user", "ann");
        vars.Append("HOME", "C:\\Users\\ann");
        std::cout << vars.Substitute("Hello ${user}, ${unknown} stays") << '\n';
        std::cout << vars.Substitute("%HOME%\\bin", "%", "%") << '\n';
        RWCString value;
        if (vars.Value("user", value))
            std::cout << "user is " << value << ", " << vars.Entries() << " variables\n";
        return 0;
    } catch (const DIE& e) {
        std::cerr << "subst example: " << e.Explanation() << '\n';
        return 1;
    }
}
