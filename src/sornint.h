// sornint.h: fixed-width integer types used by the generator and its
// tables records.  The C++ standard library provides them; this header
// gives them the short names the table code uses.
#ifndef SORN_SORNINT_H
#define SORN_SORNINT_H

#include <cstdint>

using sorn_int8_t = std::int8_t;
using sorn_int16_t = std::int16_t;
using sorn_int32_t = std::int32_t;
using sorn_uint8_t = std::uint8_t;
using sorn_uint16_t = std::uint16_t;
using sorn_uint32_t = std::uint32_t;

#endif
