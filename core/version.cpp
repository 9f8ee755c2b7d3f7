/*
 * Compares package versions of the form [epoch:]version[-release] and checks dependency
 * expressions such as "name>=1.2". parse_evr splits a string into views without copying; cmp_seg
 * compares one piece by alternating separator runs with digit or letter runs; vercmp applies it to
 * epoch, then version, then release. dep_match parses an expression with parse_dep and tests a
 * candidate's version with dep_op_holds.
 */
#include "core/version.h"

namespace {

// Views into the string given to parse_evr, valid only while that string lives; epoch defaults to
// "0".
struct evr {
  std::string_view epoch;
  std::string_view version;
  std::string_view release;
  bool has_release = false;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_sep(char c) { return !is_digit(c) && !is_letter(c); }

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Splits "[epoch:]version[-release]" without copying.
evr parse_evr(std::string_view s) {
  evr out;
  out.epoch = "0";
  size_t digits = 0;
  while (digits < s.size() && is_digit(s[digits])) digits++;
  std::string_view rest = s;
  // A leading digit run is an epoch only when ':' follows it: "2:1.0-1" has epoch 2, while "1.0"
  // and ":1.0" keep epoch "0".
  if (digits < s.size() && s[digits] == ':') {
    if (digits > 0) out.epoch = s.substr(0, digits);
    rest = s.substr(digits + 1);
  }
  // The release starts after the last '-', so "1.0-rc-2" gives version "1.0-rc" and release "2".
  size_t dash = rest.rfind('-');
  if (dash == std::string_view::npos) {
    out.version = rest;
  } else {
    out.version = rest.substr(0, dash);
    out.release = rest.substr(dash + 1);
    out.has_release = true;
  }
  return out;
}

size_t run_end(std::string_view s, size_t i, bool (*pred)(char)) {
  while (i < s.size() && pred(s[i])) i++;
  return i;
}

std::string_view drop_zeros(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == '0') i++;
  return s.substr(i);
}

int cmp_numbers(std::string_view a, std::string_view b) {
  a = drop_zeros(a);
  b = drop_zeros(b);
  // Once leading zeros are dropped the longer run is the bigger number, so no integer conversion
  // can overflow: "010" against "9" compares "10" with "9" and gives 1.
  if (a.size() != b.size()) return a.size() > b.size() ? 1 : -1;
  return sign(a.compare(b));
}

int cmp_letters(std::string_view a, std::string_view b) {
  // Byte order over the common length; a prefix is older.
  return sign(a.compare(b));
}

// What decides when one piece has run out: the rest of the other.
int cmp_tail(std::string_view a, size_t i, std::string_view b, size_t j) {
  if (i >= a.size() && j >= b.size()) return 0;
  // A leftover that starts with a letter makes its side older, anything else newer: "1.0a" is
  // older than "1.0", and "1.0.1" is newer.
  if (i < a.size()) return is_letter(a[i]) ? -1 : 1;
  return is_letter(b[j]) ? 1 : -1;
}

}  // namespace

// Compares one piece (epoch, version or release) run by run.
static int cmp_seg(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  // Each pass skips separators on both sides, then compares one run: for "1.10" against "1.9", "1"
  // equals "1", the "." runs match, and 10 beats 9, giving 1.
  while (i < a.size() && j < b.size()) {
    size_t si = i, sj = j;
    i = run_end(a, i, is_sep);
    j = run_end(b, j, is_sep);
    if (i >= a.size() || j >= b.size()) break;
    // Separator runs of different lengths decide at once, the longer side winning whatever the
    // characters are.
    if (i - si != j - sj) return i - si > j - sj ? 1 : -1;
    bool digits = is_digit(a[i]);
    auto pred = digits ? is_digit : is_letter;
    size_t ie = run_end(a, i, pred), je = run_end(b, j, pred);
    // The runs at i and j differ in kind: a digit run beats a letter run, so "1.1" against "1.a"
    // gives 1, and the reverse gives -1.
    if (je == j) return digits ? 1 : -1;
    std::string_view ra = a.substr(i, ie - i), rb = b.substr(j, je - j);
    int c = digits ? cmp_numbers(ra, rb) : cmp_letters(ra, rb);
    if (c != 0) return c;
    i = ie;
    j = je;
  }
  return cmp_tail(a, i, b, j);
}

int vercmp(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  evr ea = parse_evr(a), eb = parse_evr(b);
  int c = cmp_seg(ea.epoch, eb.epoch);
  if (c != 0) return c;
  c = cmp_seg(ea.version, eb.version);
  if (c != 0) return c;
  // A missing release on either side matches any release, so "1.0" and "1.0-3" compare equal.
  if (!ea.has_release || !eb.has_release) return 0;
  return cmp_seg(ea.release, eb.release);
}

dep parse_dep(std::string_view expr) {
  dep d;
  size_t at = expr.find_first_of("<=>");
  d.name = std::string(expr.substr(0, at));
  if (at == std::string_view::npos) return d;
  char c = expr[at];
  // ">=" and "<=" take two characters while '=', '<' and '>' take one, so "a==1" keeps the version
  // "=1".
  bool eq_next = at + 1 < expr.size() && expr[at + 1] == '=';
  size_t len = 1;
  if (c == '>') {
    d.op = eq_next ? DEP_GE : DEP_GT;
    len = eq_next ? 2 : 1;
  } else if (c == '<') {
    d.op = eq_next ? DEP_LE : DEP_LT;
    len = eq_next ? 2 : 1;
  } else {
    d.op = DEP_EQ;
  }
  d.version = std::string(expr.substr(at + len));
  return d;
}

int dep_op_holds(int op, int cmp) {
  switch (op) {
    case DEP_ANY: return 1;
    case DEP_EQ: return cmp == 0;
    case DEP_GE: return cmp >= 0;
    case DEP_LE: return cmp <= 0;
    case DEP_GT: return cmp > 0;
    case DEP_LT: return cmp < 0;
  }
  // An op outside the listed values never holds.
  return 0;
}

int dep_match(std::string_view expr, std::string_view name, std::string_view version,
              bool has_version) {
  dep d = parse_dep(expr);
  // A DEP_ANY expression matches on the name alone; any other operator needs the candidate's
  // version, which is compared with the expression's version through vercmp.
  if (d.name.empty() || d.name != name) return 0;
  if (d.op == DEP_ANY) return 1;
  if (!has_version) return 0;
  return dep_op_holds(d.op, vercmp(version, d.version));
}
