// How the bytes of an equation file become lines, fields and numbers.
#ifndef CALC_MATRIX_APP_TEXT_RULES_H_
#define CALC_MATRIX_APP_TEXT_RULES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "app/string_list.h"

// Reads the file at `path` to its end (ReadFileToEnd: regular files, /proc
// and /sys files, pipes and FIFOs) and replaces `lines` by its lines.
// Raises EFOpenError (naming the absolute path and the system's reason) when
// the file cannot be opened or read, or names a directory or a device;
// `lines` is then left unchanged.
//
// LF, CR and CR LF each end one line, so "1\n\r2" and "1\r\r\n2" are three
// lines with an empty one in the middle. A last line without an end counts;
// an end at the very end adds no empty line ("x\n\n" is "x" and ""); an
// empty file has no lines. The first NUL byte ends the content: the bytes of
// its line before it still form a line ("a\0b\nc" is "a"), and nothing
// behind it is looked at.
void LoadLines(const std::string& path, TStringList& lines);

// Replaces `fields` by the fields of `line`. Blank bytes are 0x01 to 0x20
// (NUL is not blank). Fields are views into `line` (but for those made of
// new bytes, below), so `line` must outlive their use.
//
// Outside quotes, a comma or a run of blanks separates two fields, and
// blanks next to a comma belong to no field. Two commas with only blanks
// between them give an empty field ("1 , , 2" is "1", "", "2"), and so does
// a comma first in the line (",a" is "", "a"). A comma that is the line's
// last byte gives an empty last field, but a comma followed by blanks does
// not: "a," is "a" and "", while "a, " is "a" alone. An empty or all-blank
// line has no fields.
//
// A field that starts with a double quote runs to the next lone double
// quote; inside it commas and blanks are content and two double quotes
// stand for one. Without a closing quote it takes the rest of the line. The
// next field starts at the next non-blank byte behind the closing quote,
// with or without a comma: the line '"1"2' is the fields '1' and '2'. A
// double quote inside a plain field is an ordinary byte: '1"2' is one field.
void SplitFields(std::string_view line, TStringList& fields);

// The field as a 32-bit signed integer, or `default_value` when it is no
// integer.
//
// Spaces (0x20) before the number are skipped, but no other blank: "\t3" and
// "3 " give the default. One optional sign follows. Then either a
// hexadecimal form, after "$", "x", "X", "0x" or "0X", of at most eight
// significant hex digits read as a two's-complement 32-bit value ("$FFFFFFFF"
// is -1; "-" negates modulo 2^32), or decimal digits within -2147483648 ..
// 2147483647. An empty field, a prefix or sign without digits, a decimal
// separator, an exponent or any other byte gives the default.
int32_t ParseInteger(std::string_view field, int32_t default_value);

// Reads the field as a double. Returns false, leaving `value` unchanged, when
// the field is no number or lies beyond the extended range; raises EOverflow
// when it is a number beyond the double range.
//
// Syntax: spaces (0x20, no other blank), one optional sign, integer digits,
// optionally the decimal separator and fraction digits, optionally "E" or
// "e" with an optional sign and exponent digits, then spaces to the end.
// The digits and the separator together need one byte at least: "5.", ".5"
// and "." alone (zero; "-." is negative zero) are numbers, "" and "+" are
// not. Exponent digits stop counting once the exponent reaches 500, so
// 0 .. 4999 are read (leading zeros allowed) and any longer exponent leaves
// a digit over, which rejects the field; an exponent without digits is 0
// ("1e" and "1e+" are 1).
//
// Value: the digits are gathered one by one in x87 extended precision,
// scaled by the power of ten, and rounded once to double, so the result may
// differ in its last bit from the double nearest to the text. Too many
// digits or too large an exponent for the extended format reject the field;
// a result below the double range is subnormal or zero, without error.
bool TryParseReal(std::string_view field, double& value);

#endif  // CALC_MATRIX_APP_TEXT_RULES_H_
