#pragma once
// Schema-driven conversions between the wire form of attribute values (what
// the codecs carry) and the form operations see through the resource data
// handle (zero values, set-to-list order, nested blocks as maps).

#include <string>
#include <vector>

#include "base/error.h"
#include "plugin/schema.h"
#include "plugin/value.h"

namespace plugin {

using base::Error;
using base::ErrorDetail;
using base::Result;

// The kind's zero value ("", 0, 0.0, false, empty list or map).
Value ZeroValue(Kind k);
// The element kind of a primitive collection (string when none is given).
Kind ElemKind(const Schema& s);

// The value an operation reads for a wire value of descriptor `s`.
Value PresentAttr(const Schema& s, const Value& wire);
// The value an operation reads for a nested block element (every attribute present).
Value PresentObject(const SchemaMap& m, const Value& wire);
// A primitive wire value converted to kind `k` (null and unknown give the zero value).
Value PresentKind(Kind k, const Value& wire);

// Converts a value written by an operation into the wire form of `s`:
// checks that it fits the kind, merges set elements with equal keys (first
// kept), orders sets by key text and applies the state normaliser.
Result<Value> ToWire(const Schema& s, const Value& v, const std::string& name);

// Applies a descriptor's state normaliser to a known primitive value.
Value Normalize(const Schema& s, const Value& v);

// The element keys of a presented set, one per element.
std::vector<std::string> SetKeys(const Schema& s, const ValueList& presented);
// A set's elements (wire or presented) in set-to-list order: stable by element key; with
// `dedupe` only the first of equal keys stays. `keys`, when given, gets the kept elements' keys.
ValueList SetOrdered(const Schema& s, const ValueList& elems, bool dedupe,
                     std::vector<std::string>* keys = nullptr);

// Makes an object value conform to its schema: every attribute present,
// LIST/SET blocks never null, sets in set-to-list order.
Value ConformObject(const SchemaMap& m, const Value& obj);
// Merges a value an operation wrote over the value it replaces: wherever the
// two read the same (null and the zero value alike), the earlier wire value is
// kept, so planned values come back exactly and unset values stay null.
Value MergeWritten(const Schema& s, const Value& base, const Value& written);

// True when two values of `s` mean the same: equal, or accepted by the descriptor's same_func
// (primitives and the entries of a map of a resource), nested objects attribute by attribute,
// set elements in any order. Unknown and null values mean only themselves.
bool SameMeaning(const Schema& s, const Value& a, const Value& b);

// Replaces every unknown inside `v` by null.
Value StripUnknowns(const Value& v);

// The error text when a known value of a whole-number attribute (or an element of a
// whole-number collection) is not a whole number within 64 bits; "" when every one fits.
std::string IntRangeError(const Schema& s, const Value& wire);

}  // namespace plugin
