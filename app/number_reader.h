// How a field of an equation file becomes a number.
#ifndef CALC_MATRIX_APP_NUMBER_READER_H_
#define CALC_MATRIX_APP_NUMBER_READER_H_

#include <cstdint>
#include <string_view>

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
//
// Both readers raise an interrupt that arrives while a field of many
// thousand bytes is read (64 KiB at most between two checks); a shorter
// field is read without a check.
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

#endif  // CALC_MATRIX_APP_NUMBER_READER_H_
