#include "di/RWCRegexp.h"
struct RWCRegexp::Program { RWCString pat; };
RWCRegexp::RWCRegexp(const char* p) : program_(new Program{RWCString(p)}) {}
RWCRegexp::RWCRegexp(const RWCString& p) : program_(new Program{p}) {}
RWCRegexp::~RWCRegexp() = default;
unsigned RWCRegexp::index(const RWCString& s, unsigned* len, unsigned start) const { return index(s.data(), s.length(), len, start); }
unsigned RWCRegexp::index(const char* t, unsigned n, unsigned* len, unsigned start) const { RWCString s(t,n); unsigned r = s.index(program_->pat, start); if (len) *len = r==RW_NPOS?0:program_->pat.length(); return r; }
