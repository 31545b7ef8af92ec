#pragma once
// Property criteria that name one key: the search dock and the value table
// look such a key up instead of testing the criterion on every property.

#include <QString>

// The key that a property criterion "^key$" names when the key is made of
// ASCII letters, digits, "_" and "-" only, else an empty text.  Keys are
// unique regardless of letter case, so such a criterion can match one
// property at most, which is then looked up instead of tested on every key
// (the usual criterion "^name$" on large networks).
QString exactKeyOf(const QString &pattern);
