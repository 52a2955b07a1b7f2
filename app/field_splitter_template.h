// SplitFields (field_splitter.h) over a way of finding field ends
// (field_ends.h), for each file that makes one splitter of it.
#ifndef CALC_MATRIX_APP_FIELD_SPLITTER_TEMPLATE_H_
#define CALC_MATRIX_APP_FIELD_SPLITTER_TEMPLATE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/byte_search.h"
#include "app/field_ends.h"
#include "app/string_list.h"
#include "core/byte_block.h"
#include "runtime/error_kinds.h"
#include "runtime/signal_traps.h"

namespace field_splitter_internal {

// Of the 64 bytes at p: `ends`, the blanks and commas, where a plain
// field ends, and `lone`, the commas behind which, within the 64 bytes,
// the next plain field starts at once (a byte that is neither blank, comma
// nor double quote).
template <class FieldEnds>
struct StretchBits {
  explicit StretchBits(const char* p) {
    const StretchMasks masks = FieldEnds::MasksOf(p);
    ends = masks.ends;
    // The last byte's follower lies outside: that comma is never lone.
    lone = masks.commas & ~((masks.ends | masks.quotes) >> 1) &
           ~(uint64_t{1} << 63);
  }

  uint64_t ends;
  uint64_t lone;
};

// Adds the plain field at p, and the plain fields behind it for as long as
// lone commas separate them, to `fields`, until it holds `max_fields`;
// returns where the last one ends.
// A line of single commas between plain fields is thus split 64 bytes at a
// time, from the bits of each stretch, without a further look at its bytes.
// The last 64 bytes or fewer of the line are searched by FindFieldEnd.
// Inlined: called from a single place, it costs no code twice, and the
// splitter's loops stay in one function.
template <class FieldEnds>
[[gnu::always_inline]] inline const char* TakePlainFields(const char* p,
                                                          const char* end,
                                                          TStringList& fields,
                                                          int32_t max_fields) {
  const char* start = p;  // of the field being read; [start, p) has no end
  int32_t room = max_fields - fields.Count();  // at least 1
  while (end - p >= 64) {
    // A line of megabytes takes milliseconds: an interrupt need not wait
    // for its end.
    CheckPendingSignal();
    const StretchBits<FieldEnds> bits(p);
    for (uint64_t rest = bits.ends; rest != 0; rest &= rest - 1) {
      const int at = __builtin_ctzll(rest);
      const char* const stop = p + at;
      fields.Add(std::string_view(start, static_cast<size_t>(stop - start)));
      if (((bits.lone >> at) & 1) == 0 || --room == 0) return stop;
      start = stop + 1;
    }
    p += 64;
  }
  const char* const stop = FieldEnds::FindFieldEnd(p, end);
  fields.Add(std::string_view(start, static_cast<size_t>(stop - start)));
  return stop;
}

// The first byte at or behind p that is not blank, or `end`. A run of
// blanks is skipped a stretch at a time, so that an interrupt need not wait
// for the end of a run of a gigabyte.
template <class FieldEnds>
[[gnu::always_inline]] inline const char* SkipBlankRun(const char* p,
                                                       const char* end) {
  if (p == end || !IsBlank(*p)) return p;
  return TakeInStretches(p + 1, end, FieldEnds::SkipBlanks);
}

// In a quoted field whose content starts at p: its closing double quote,
// or `end` when it has none. `pairs` counts the pairs of double quotes
// before it, each of which stands for one.
inline const char* FindClosingQuote(const char* p, const char* end,
                                    size_t& pairs) {
  for (;;) {
    const char* const quote = FindByteInStretches(p, end, '"');
    if (quote + 1 >= end || quote[1] != '"') return quote;
    ++pairs;
    p = quote + 2;
    CheckPendingSignal();
  }
}

// The content of the quoted field [p, close) that holds `pairs` pairs of
// double quotes, each made one: its storage is had once, at its final size,
// so that a field costs no more than its own length however long it is,
// and is a block of its own, which an interrupt's clean-up gives back at
// once (a block of huge pages where it is long). Raises EOutOfMemory when
// the system refuses it.
inline ByteBlock Unquoted(const char* p, const char* close, size_t pairs) {
  ByteBlock content;
  if (!content.Map(static_cast<size_t>(close - p) - pairs)) RaiseOutOfMemory();
  char* out = static_cast<char*>(content.data());
  const auto copy = [&out](const char* from, const char* stop) {
    out = std::copy(from, stop, out);
    return stop;
  };
  for (;;) {
    const char* const quote = FindByteInStretches(p, close, '"');
    TakeInStretches(p, quote, copy);
    if (quote == close) return content;
    *out++ = '"';
    p = quote + 2;
    CheckPendingSignal();
  }
}

// Adds the quoted field whose content starts at p to `fields`; returns
// where it ends: behind its closing quote, or `end` without one.
inline const char* TakeQuotedField(const char* p, const char* end,
                                   TStringList& fields) {
  size_t pairs = 0;
  const char* const close = FindClosingQuote(p, end, pairs);
  // Only a field with a pair is made of new bytes; every other field is a
  // view of the line.
  if (pairs == 0)
    fields.Add(std::string_view(p, static_cast<size_t>(close - p)));
  else
    fields.AddMade(Unquoted(p, close, pairs));
  return close < end ? close + 1 : end;
}

// The whole splitter, inlined into the one function of each file that
// makes one.
template <class FieldEnds>
[[gnu::always_inline]] inline void SplitFieldsWith(std::string_view line,
                                                   TStringList& fields,
                                                   int32_t max_fields) {
  fields.Clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  p = SkipBlankRun<FieldEnds>(p, end);
  while (p < end && fields.Count() < max_fields) {
    CheckPendingSignal();
    if (*p == '"')
      p = TakeQuotedField(p + 1, end, fields);
    else
      p = TakePlainFields<FieldEnds>(p, end, fields, max_fields);
    p = SkipBlankRun<FieldEnds>(p, end);
    if (p < end && *p == ',') {
      if (p + 1 == end && fields.Count() < max_fields)
        fields.Add(std::string_view());
      p = SkipBlankRun<FieldEnds>(p + 1, end);
    }
  }
}

}  // namespace field_splitter_internal

#endif  // CALC_MATRIX_APP_FIELD_SPLITTER_TEMPLATE_H_
